// SPDX-License-Identifier: GPL-3.0-or-later
#include "save_mark.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "log.h"

namespace vespra {
namespace {

// Twenty digits, so that each write covers the one before.
constexpr int MarkDigits = 20;

}  // namespace

std::filesystem::path SaveMark::fileOf(const std::filesystem::path& store) {
    return std::filesystem::path(store.wstring() + L"-saved");
}

SaveMark::SaveMark(const std::filesystem::path& store) {
    file_ = CreateFileW(fileOf(store).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        qCWarning(logStore) << "cannot keep the time of the store's last write beside it: error" << GetLastError();
}

SaveMark::~SaveMark() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void SaveMark::written(std::int64_t nowMs) {
    if (file_ == INVALID_HANDLE_VALUE) return;
    char text[MarkDigits + 2];
    std::snprintf(text, sizeof text, "%0*lld\n", MarkDigits, static_cast<long long>(nowMs));
    DWORD wrote = 0;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) ||
        !WriteFile(file_, text, MarkDigits + 1, &wrote, nullptr) || wrote != MarkDigits + 1)
        qCWarning(logStore) << "cannot keep the time of the store's last write: error" << GetLastError();
}

std::optional<std::int64_t> SaveMark::read(const std::filesystem::path& store) {
    const HANDLE file = CreateFileW(fileOf(store).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    char text[MarkDigits + 1] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, text, MarkDigits + 1, &got, nullptr);
    CloseHandle(file);
    if (!read || got != MarkDigits + 1 || text[MarkDigits] != '\n') return std::nullopt;
    std::int64_t ms = 0;
    const auto [end, error] = std::from_chars(text, text + MarkDigits, ms);
    if (error != std::errc() || end != text + MarkDigits || ms <= 0) return std::nullopt;
    return ms;
}

}  // namespace vespra

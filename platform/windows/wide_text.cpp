// SPDX-License-Identifier: GPL-3.0-or-later
#include "wide_text.h"

#include "message_text.h"

namespace vespra {

// Asks for the length first, then converts into a string of that size. The byte count is passed
// explicitly, so null characters inside the text are kept and no terminator is counted. Empty text
// returns early because the Windows call fails on a length of zero.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

// The same two calls the other way; one wide character may need several bytes, so "钟" gives a
// length of 3.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                        nullptr);
    return result;
}

std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    // Windows allocates the text, so it is copied before LocalFree. Without IGNORE_INSERTS, a
    // message containing %1 would ask for arguments that are not passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    const std::string said = utf8(text);
    return formatMessage(
        code == ERROR_ACCESS_DENIED ? VESPRA_TEXT("没有写入权限（%1）（错误 %2）") : VESPRA_TEXT("%1（错误 %2）"),
        {said, std::to_string(code)});
}

}  // namespace vespra

// SPDX-License-Identifier: GPL-3.0-or-later
#include "household_folder.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "message_text.h"
#include "path_text.h"
#include "plain_file.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr RecordKind Kinds[] = {RecordKind::Use, RecordKind::Grants, RecordKind::Settings};

}  // namespace

HouseholdFolder::HouseholdFolder(std::filesystem::path folder, SigningKey key, std::function<std::int64_t()> wallMsNow)
    : folder_(std::move(folder)), key_(std::move(key)), wallMsNow_(std::move(wallMsNow)) {}

void HouseholdFolder::write(RecordKind kind, std::vector<std::string> lines, HouseholdLedger& ledger) {
    const MachineId me = self();
    const auto seen = ledger.kept().serials.find({me, kind});
    const std::uint64_t last = seen == ledger.kept().serials.end() ? 0 : seen->second;
    const std::uint64_t serial =
        std::max<std::uint64_t>(last + 1, std::uint64_t(std::max<std::int64_t>(wallMsNow_(), 0)));
    const HouseholdRecord record{me, kind, serial, std::move(lines)};
    const std::string text = signRecord(record, key_);

    const std::filesystem::path folder = folder_ / me;
    const std::filesystem::path file = folder / std::string(recordFileName(kind));
    // Appended, not added up: GCC 12 warns of an overlap in "." + name + ".new" that is not there.
    std::string newName = ".";
    newName += recordFileName(kind);
    newName += ".new";
    const std::filesystem::path written = folder / newName;
    // The shared folder's account may write this machine's folder too: it
    // is never entered through a link, nor a record written through one.
    std::error_code error;
    std::string why;
    if (isLink(folder)) {
        why = "a link";
    } else {
        std::filesystem::create_directory(folder, error);
        if (error || isLink(folder) || !std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
            why = "not a folder";
        else if (writeNewPlainFile(written, text, why))
            std::filesystem::rename(written, file, error);
        if (error && why.empty()) why = error.message();
    }
    if (!why.empty()) {
        std::filesystem::remove(written, error);
        throw VespraError(formatMessage(VESPRA_TEXT("无法写入家庭组的文件“%1”。"), {pathText(file)}));
    }
    ledger.absorb(record, why);
}

std::vector<std::string> HouseholdFolder::readAll(const std::set<MachineId>& pinned, HouseholdLedger& ledger) const {
    std::vector<std::string> refused;
    std::size_t machines = 0;
    for (const MachineId& machine : pinned) {
        if (machine == self()) continue;
        if (++machines > MostMachines) {
            refused.push_back(machine + ": more machines than a household may have");
            continue;
        }
        if (isLink(folder_ / machine)) {
            refused.push_back(machine + ": a link, not a folder");
            continue;
        }
        for (RecordKind kind : Kinds) {
            const std::string place = machine + "/" + std::string(recordFileName(kind));
            std::string why;
            const auto text =
                readPlainFile(folder_ / machine / std::string(recordFileName(kind)), MostRecordBytes, why);
            if (!text) {
                if (!why.empty()) refused.push_back(place + ": " + why);
                continue;
            }
            const auto record = readRecord(*text, place, pinned, why);
            // A copy already seen is no news: only a refusal of another kind is said.
            if (!record || (!ledger.absorb(*record, why) && why.find("not newer") == std::string::npos))
                refused.push_back(place + ": " + why);
        }
    }
    return refused;
}

}  // namespace vespra

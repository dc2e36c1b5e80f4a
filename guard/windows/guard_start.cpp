// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_start.h"

#include <fstream>
#include <system_error>

#include "guard_folder.h"
#include "message_text.h"
#include "new_store.h"
#include "password.h"
#include "path_text.h"
#include "sqlcipher_store.h"
#include "vespra_error.h"

namespace vespra {
namespace {

std::filesystem::path repairStore(const std::filesystem::path& folder) { return folder / L"repair.db"; }
std::filesystem::path repairKey(const std::filesystem::path& folder) { return folder / L"repair.key"; }

// The repair store's key: made once, in the guard's own folder as vespra.ini is.
std::string repairKeyIn(const std::filesystem::path& folder) {
    const std::filesystem::path file = repairKey(folder);
    std::string key;
    if (std::ifstream in(file, std::ios::binary); in) std::getline(in, key);
    if (key.size() == 32) return key;
    // A store keyed otherwise is no use, nor its journal beside it.
    removeRepairStore(folder);
    key = randomDbPassword();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << key << '\n';
    if (!out.flush()) throw VespraError(formatMessage(VESPRA_TEXT("无法写入文件“%1”。"), {pathText(file)}));
    return key;
}

}  // namespace

std::string storedAllowance(const std::filesystem::path& storeFile, const std::string& key) {
    std::error_code missing;
    if (!std::filesystem::exists(storeFile, missing))
        throw VespraError(formatMessage(VESPRA_TEXT("存储文件“%1”不见了。"), {pathText(storeFile)}));
    SqlCipherStore store(storeFile, key, SqlCipherStore::Sharing::Exclusive);
    return store.readRow().setTime;
}

KnownGood knownFrom(const ProgramSettings& settings, const std::string& allowance) {
    return KnownGood{allowance, settings.shutdownCommandGiven ? settings.shutdownCommand : std::vector<std::string>{},
                     settings.timeZone};
}

GuardStart chooseGuardStart(const std::filesystem::path& settingsFile, const std::filesystem::path& storeFile,
                            const std::optional<KnownGood>& known) {
    GuardStart start;
    start.store = storeFile;
    try {
        std::error_code missing;
        if (known && !std::filesystem::exists(settingsFile, missing))
            throw VespraError(formatMessage(VESPRA_TEXT("设置文件“%1”不见了。"), {pathText(settingsFile)}));
        start.settings = loadSettings(settingsFile);
    } catch (const VespraError& error) {
        if (!known) throw;  // a first start's settings: an error, as they always were
        start.refused = error.what();
    }
    if (start.refused.empty()) {
        try {
            start.allowance = storedAllowance(storeFile, start.settings.dbPassword);
            return start;
        } catch (const VespraError& error) {
            // A first start's store: the engine's to report in every window, as it always was.
            if (!known) return start;
            start.refused = error.what();
        }
    }
    const std::filesystem::path folder = storeFile.parent_path();
    start.settings = ProgramSettings{};
    if (!known->shutdownCommand.empty()) {
        start.settings.shutdownCommand = known->shutdownCommand;
        start.settings.shutdownCommandGiven = true;
    }
    start.settings.timeZone = known->timeZone;
    start.settings.dbPassword = repairKeyIn(folder);
    start.store = repairStore(folder);
    start.allowance = known->allowance;
    std::error_code missing;
    // A password no one knows: nothing is changed on it but by a repair.
    if (!std::filesystem::exists(start.store, missing))
        makeNewStore(start.store, start.settings.dbPassword, known->allowance, hashPassword(randomDbPassword()));
    return start;
}

void removeRepairStore(const std::filesystem::path& folder) {
    std::error_code ignored;
    // With the guard's record of its last write (SaveMark), which a later repair must not read.
    for (const wchar_t* suffix : {L"", L"-wal", L"-shm", L"-saved"})
        std::filesystem::remove(repairStore(folder).wstring() + suffix, ignored);
    std::filesystem::remove(repairKey(folder), ignored);
}

}  // namespace vespra

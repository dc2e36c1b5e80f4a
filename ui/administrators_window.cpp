// SPDX-License-Identifier: GPL-3.0-or-later
#include "administrators_window.h"

#include "error_report.h"
#include "family_dialog.h"
#include "guard_contract.h"
#include "guard_face.h"
#include "guard_client.h"
#include "pipe_channel.h"
#include "translations.h"
#include "vespra_error.h"

namespace vespra {

int showAdministratorsWindow() {
    GuardClient guard(std::make_unique<PipeChannel>());
    try {
        // The guard's own word on this process: an elevated administrator's, or not.
        if (!guard.authorize(GuardClient::CallTimeoutMs)) {
            showWarning(translate("Window", "这个窗口只在管理员批准（UAC）之后打开：请用“管理员验证…”。"),
                        translate("Window", "错误"));
            return 1;
        }
    } catch (const VespraError& error) {
        showWarning(translatedMessage(QString::fromUtf8(error.what())), translate("Window", "错误"));
        return 1;
    }
    FamilyDialog dialog(guard, QString(), nullptr);
    dialog.setWindowTitle(translate("Family", "家庭（管理员）"));
    dialog.exec();
    return 0;
}

}  // namespace vespra

// SPDX-License-Identifier: GPL-3.0-or-later
#include "administrators_window.h"

#include "error_report.h"
#include "family_dialog.h"
#include "guard_contract.h"
#include "guard_face.h"
#include "pipe_family_control.h"
#include "pipe_link.h"
#include "translations.h"
#include "vespra_error.h"

namespace vespra {
namespace {

constexpr int CallTimeoutMs = 10 * 1000;

}  // namespace

int showAdministratorsWindow() {
    PipeLink link;
    const auto answered = [&link](const QString& call, const QJsonArray& args) {
        const PipeAnswer answer = link.call(call, args, CallTimeoutMs);
        if (!answer.answered) throw VespraError(GuardNoAnswer);
        if (!answer.error.isEmpty()) throw VespraError(answer.text.toStdString());
        return answer.value;
    };
    try {
        if (!link.connectToGuard()) throw VespraError(GuardNoAnswer);
        // The guard's own word on this process: an elevated administrator's, or not.
        if (!answered(QStringLiteral("Authorize"), {}).toBool()) {
            showWarning(translate("Window", "这个窗口只在管理员批准（UAC）之后打开：请用“管理员验证…”。"),
                        translate("Window", "错误"));
            return 1;
        }
    } catch (const VespraError& error) {
        showWarning(translatedMessage(QString::fromUtf8(error.what())), translate("Window", "错误"));
        return 1;
    }
    PipeFamilyControl family(answered);
    FamilyDialog dialog(family, QString(), nullptr);
    dialog.setWindowTitle(translate("Family", "家庭（管理员）"));
    dialog.exec();
    return 0;
}

}  // namespace vespra

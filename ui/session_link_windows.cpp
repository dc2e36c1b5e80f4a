// SPDX-License-Identifier: GPL-3.0-or-later
// The session's name on Windows: a mutex in the session's namespace, held by
// the first start; a later start posts a message of the program's own to the
// top-level windows (the first start's window, hidden or not, among them),
// and ends once the first start has answered that it showed its window.
// Any program of the session's account may make the mutex first: one that
// holds it and does not answer keeps no window away, the later start stays.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <string>

#include "session_link.h"

namespace vespra {
namespace {

const wchar_t* const MutexName = L"Local\\org.vespra.Window";
const wchar_t* const ShowMessageName = L"org.vespra.Window.Show";
// The event a later start waits on, by its process id: set by the start that showed its window.
std::wstring answerName(WPARAM asker) { return L"Local\\org.vespra.Window.Shown." + std::to_wstring(asker); }
constexpr DWORD AnswerMs = 3000;

class MutexSessionLink final : public SessionLink, public QAbstractNativeEventFilter {
public:
    MutexSessionLink(HANDLE mutex, UINT showMessage) : mutex_(mutex), showMessage_(showMessage) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MutexSessionLink() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (mutex_) CloseHandle(mutex_);
    }
    void onShowAsked(std::function<void()> show) override { show_ = std::move(show); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Every top-level window of the program gets the broadcast: it is answered once.
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != showMessage_ || msg->wParam == lastAsked_) return false;
        lastAsked_ = msg->wParam;
        if (show_) show_();
        if (HANDLE answer = OpenEventW(EVENT_MODIFY_STATE, FALSE, answerName(msg->wParam).c_str())) {
            SetEvent(answer);
            CloseHandle(answer);
        }
        return true;
    }

private:
    HANDLE mutex_;  // none when another program holds the name and does not answer
    UINT showMessage_;
    WPARAM lastAsked_ = 0;
    std::function<void()> show_;
};

}  // namespace

std::unique_ptr<SessionLink> claimSession() {
    const UINT showMessage = RegisterWindowMessageW(ShowMessageName);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName);
    if (!mutex || !showMessage) return std::make_unique<UnlinkedSession>();
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::make_unique<MutexSessionLink>(mutex, showMessage);
    CloseHandle(mutex);
    // The asking start's own id tells one request from the next.
    const DWORD asker = GetCurrentProcessId();
    HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, answerName(asker).c_str());
    PostMessageW(HWND_BROADCAST, showMessage, asker, 0);
    const bool shown = answer && WaitForSingleObject(answer, AnswerMs) == WAIT_OBJECT_0;
    if (answer) CloseHandle(answer);
    if (shown) return nullptr;
    // No window answered: whatever holds the name is not one. This start is the session's window,
    // and answers later starts itself.
    return std::make_unique<MutexSessionLink>(nullptr, showMessage);
}

}  // namespace vespra

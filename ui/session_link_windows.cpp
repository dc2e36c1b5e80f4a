// SPDX-License-Identifier: GPL-3.0-or-later
// The session's name on Windows: a mutex in the session's namespace, held by
// the first start; a later start posts a message of the program's own to the
// top-level windows (the first start's window, hidden or not, among them) and ends.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "session_link.h"

namespace vespra {
namespace {

const wchar_t* const MutexName = L"Local\\org.vespra.Window";
const wchar_t* const ShowMessageName = L"org.vespra.Window.Show";

class MutexSessionLink final : public SessionLink, public QAbstractNativeEventFilter {
public:
    MutexSessionLink(HANDLE mutex, UINT showMessage) : mutex_(mutex), showMessage_(showMessage) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MutexSessionLink() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        CloseHandle(mutex_);
    }
    void onShowAsked(std::function<void()> show) override { show_ = std::move(show); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Every top-level window of the program gets the broadcast: it is answered once.
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != showMessage_ || msg->wParam == lastAsked_) return false;
        lastAsked_ = msg->wParam;
        if (show_) show_();
        return true;
    }

private:
    HANDLE mutex_;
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
    PostMessageW(HWND_BROADCAST, showMessage, GetCurrentProcessId(), 0);
    return nullptr;
}

}  // namespace vespra

// SPDX-License-Identifier: GPL-3.0-or-later
#include "caller_gate.h"

#include "guard_contract.h"
#include "guard_logic.h"
#include "log.h"
#include "message_text.h"
#include "settings_change.h"

namespace vespra {
namespace {

constexpr const char* UnknownCaller = VESPRA_TEXT("无法确定是哪个账户在询问。");

}  // namespace

CallerGate::CallerGate(Callers& callers, CheckLedger* ledger, CheckLimiter::Budget budget,
                       std::function<std::string()> today)
    : callers_(callers), limiter_(ledger, budget), rootExempt_(budget.rootExempt), today_(std::move(today)) {}

void CallerGate::forget(const CallerId& caller) {
    checked_.erase(caller);
    authorised_.erase(caller);
    outstanding_.erase(caller);
}

bool CallerGate::admit(const CallerId& caller, GuardReply& reply) {
    int& waiting = outstanding_[caller];
    if (waiting >= MostOutstanding) {
        reply(refusal(contract::TooManyChecksError, VESPRA_TEXT("同时的请求太多了，请等前面的有了回答再问。")));
        return false;
    }
    ++waiting;
    reply = [this, caller, reply = std::move(reply)](const GuardAnswer& answer) {
        if (const auto found = outstanding_.find(caller); found != outstanding_.end() && --found->second <= 0)
            outstanding_.erase(found);
        reply(answer);
    };
    return true;
}

bool CallerGate::takeAuthority(const CallerId& caller) { return authorised_.erase(caller) != 0; }

void CallerGate::refuseOversized(const CallerId& caller, const GuardReply& reply) {
    callers_.accountOf(caller, [this, reply](std::optional<std::uint32_t> account) {
        if (account && !isRoot(*account)) limiter_.allow(*account, today_(), CheckLimiter::Clock::now());
        noteOversized(account);
        reply(tooLongRefusal());
    });
}

std::optional<int> CallerGate::dueLine(PacedLines& lines, std::int64_t account) {
    auto& [logged, since] = lines[account];
    ++since;
    const auto now = CheckLimiter::Clock::now();
    if (logged != CheckLimiter::Clock::time_point{} && now - logged < std::chrono::minutes(1)) return std::nullopt;
    logged = now;
    return std::exchange(since, 0);
}

QString CallerGate::named(std::optional<std::uint32_t> account) const {
    if (!account) return QStringLiteral("(unknown)");
    const std::string name = names_ ? names_->nameOf(*account) : std::string();
    return name.empty() ? QString::number(*account)
                        : QStringLiteral("%1 (%2)").arg(*account).arg(QString::fromStdString(name));
}

void CallerGate::noteWrongPassword(std::uint32_t account) {
    if (const auto since = dueLine(wrongPasswords_, account))
        qCInfo(logGuard).noquote() << "a wrong password from account" << named(account) << "(" << *since
                                   << "since the last such line)";
}

void CallerGate::noteOversized(std::optional<std::uint32_t> account) {
    if (const auto since = dueLine(oversized_, account ? std::int64_t(*account) : -1))
        qCInfo(logGuard).noquote() << "a call with a text longer than the guard reads, refused, from account"
                                   << named(account) << "(" << *since << "since the last such line)";
}

void CallerGate::whenAllowed(const CallerId& caller, const QString& typed, GuardReply reply,
                             std::function<GuardAnswer(bool)> check) {
    callers_.accountOf(caller, [this, caller, typed, reply = std::move(reply),
                                check = std::move(check)](std::optional<std::uint32_t> account) {
        if (beforeActing) beforeActing();
        if (!account) return reply(refusal(contract::FailedError, VESPRA_TEXT("无法确定是哪个账户在询问密码。")));
        // A text this caller has had checked lately is answered from that
        // check: a person typing never spends the budget on it twice.
        auto& known = checked_[caller];
        if (const auto found = known.find(typed); found != known.end()) return reply(check(found->second));
        // The system's own account may change the store at will anyway; an administrator's yes is the parent's.
        const bool free = isRoot(*account) || callers_.speaksAsParent(caller) || takeAuthority(caller);
        if (!free && !limiter_.allow(*account, today_(), CheckLimiter::Clock::now())) {
            qCDebug(logGuard) << "a password check of account" << *account << "refused: budget spent";
            return reply(refusal(contract::TooManyChecksError, VESPRA_TEXT("密码试得太频繁了，请过一会儿再试。")));
        }
        const bool matched = matches(typed);
        qCDebug(logGuard) << "a password check of account" << *account << (matched ? "matched" : "did not match");
        if (!matched) noteWrongPassword(*account);
        auto& remembered = checked_[caller];
        if (remembered.size() >= RememberedChecks) remembered.clear();
        remembered[typed] = matched;
        reply(check(matched));
    });
}

void CallerGate::authorize(const CallerId& caller, GuardReply reply) {
    callers_.accountOf(caller, [this, caller, reply = std::move(reply)](std::optional<std::uint32_t> account) {
        if (beforeActing) beforeActing();
        if (!account) return reply(refusal(contract::FailedError, UnknownCaller));
        const bool root = isRoot(*account);
        if (!root && (authorizingAll_ >= MostAuthorizing || authorizing_[*account] >= MostAuthorizingPerAccount ||
                      !authorizations_.allow(*account, today_(), CheckLimiter::Clock::now()))) {
            qCDebug(logGuard) << "an administrator's check for account" << *account << "refused: too many";
            return reply(
                refusal(contract::TooManyChecksError, VESPRA_TEXT("管理员验证请求得太频繁了，请过一会儿再试。")));
        }
        ++authorizingAll_;
        ++authorizing_[*account];
        callers_.authorise(caller, [this, caller, account = *account, reply](bool authorised) {
            --authorizingAll_;
            if (--authorizing_[account] <= 0) authorizing_.erase(account);
            if (authorised) authorised_.insert(caller);
            reply(answer(authorised));
        });
    });
}

void CallerGate::withAuthority(const CallerId& caller, const QString& password, GuardReply reply,
                               std::function<GuardAnswer(std::uint32_t, Authority)> act) {
    if (!password.isEmpty() && !isPasswordArgument(password))
        return reply(refusal(contract::InvalidArgumentError, PasswordNotDigitsMessage));
    callers_.accountOf(caller, [=, this](std::optional<std::uint32_t> account) {
        if (beforeActing) beforeActing();
        if (!account) return reply(refusal(contract::FailedError, UnknownCaller));
        if (password.isEmpty()) {
            const bool root = isRoot(*account);
            const bool parent = root || callers_.speaksAsParent(caller) || takeAuthority(caller);
            actingParent_ =
                root ? QStringLiteral("root") : QStringLiteral("an administrator, at account %1").arg(*account);
            return reply(act(*account, parent ? Authority::Parent : Authority::Child));
        }
        whenAllowed(caller, password, reply, [this, act, account](bool matches) {
            actingParent_ = QStringLiteral("the password, at account %1").arg(*account);
            return act(*account, matches ? Authority::Parent : Authority::WrongPassword);
        });
    });
}

}  // namespace vespra

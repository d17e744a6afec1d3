#pragma once
#include <QString>
#include <functional>

namespace qx {

// Shown when an interactive check is refused.
inline constexpr const char16_t *kNoAuthorityMessage = u"您没有该操作权限，请联系管理员！";

// How a refusal reaches the operator; the widget layer installs a message
// box, the kernel itself has no widgets. Without a handler nothing is shown.
using RefusalHandler = std::function<void(const QString &message)>;
void SetRefusalHandler(RefusalHandler handler);

// True when the operator (or the operator's role) lacks the code. An
// interactive check tells the operator about a refusal and logs a grant in
// SysLog; a silent check does neither.
bool LacksAuthority(const QString &code, bool interactive);

} // namespace qx

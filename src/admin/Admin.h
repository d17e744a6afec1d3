#pragma once
// Operators, roles, their grants and the operation log: the database side
// of the administration windows, kept apart from the widgets so each rule
// can be exercised on its own.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

namespace qx::admin {

inline const QString kOperatorType = QStringLiteral("操作员");
inline const QString kRoleType = QStringLiteral("角色");

// Messages of the password dialog.
inline constexpr const char16_t *kPassMismatch = u"新设密码与验证密码不一致，请重新输入！";
inline constexpr const char16_t *kPassSameAsOld = u"新设密码与原始密码一致，请重新输入！";
inline constexpr const char16_t *kPassWrongOld = u"用户密码错误，请重新输入！";

// Changes the logged-in operator's password. Returns the refusal message,
// empty when the new password was stored.
QString ChangeOwnPassword(const QString &oldPassword, const QString &newPassword, const QString &confirm);

// One node of the authority catalogue (DicAuthority), in AuthorityID order.
struct AuthorityNode {
    QString id;
    QString code;
    QString name;
    QString remark;
};
QList<AuthorityNode> AuthorityCatalogue();
// Tree level of an AuthorityID: its length / 2, rounded half to even.
int AuthorityLevel(const QString &authorityId);
// Node text of the operator editor; the picker shows only "id-name".
QString AuthorityNodeText(const AuthorityNode &n, bool withRemark);

// Saved states (1 no, 2 granted, 3 partly) of an operator's or role's
// grants by AuthorityCode.
QHash<QString, int> SavedGrants(const QString &userCode);

// The row of an operator or role as the editor writes it.
struct OperatorRow {
    QString type; // kOperatorType / kRoleType
    QString code, name, role, dept, tel, mail, im, mp, remark;
    bool enabled = true;
};

// Messages of the operator editor.
inline constexpr const char16_t *kOperatorCodeEmpty = u"操作员编号不能为空！";
inline constexpr const char16_t *kOperatorNameEmpty = u"操作员名称不能为空！";
inline constexpr const char16_t *kRoleCodeEmpty = u"角色编号不能为空！";
inline constexpr const char16_t *kRoleNameEmpty = u"角色名称不能为空！";
inline constexpr const char16_t *kCodeTaken = u"该编号已经被其他操作员或角色使用，请重新输入！";
inline constexpr const char16_t *kOperatorSaved = u"恭喜您，系统成功保存操作员及其权限！";
inline constexpr const char16_t *kRoleSaved = u"恭喜您，系统成功保存角色及其权限！";
inline constexpr const char16_t *kAskDeleteOperator = u"删除操作不可恢复，您确定要删除当前操作员吗？";
inline constexpr const char16_t *kAskDeleteRole = u"删除操作不可恢复，您确定要删除当前角色吗？";
inline constexpr const char16_t *kRoleInUse = u"该角色已经被使用，不能删除！";
inline constexpr const char16_t *kDeleteSelf = u"不能删除当前登录的操作员！";
inline constexpr const char16_t *kLockOut = u"保存后您将失去管理操作员的权限，无法再进入本窗口，系统拒绝保存！";

// Operator-window codes the logged-in operator must keep: opening the
// window and editing operators (to undo a mistake).
inline const QStringList kKeepCodes = {QStringLiteral("S01M03"), QStringLiteral("S01M03A02")};

// Refusal of saving an operator or role (code or name empty, a new code
// already used by any operator or role, the logged-in operator losing the
// operator window with `states`), empty when it may be written.
QString OperatorSaveRefusal(const OperatorRow &row, bool isNew, const QHash<QString, int> &states);
// How many operators and roles use the code (inside a save: more than one
// means another administrator took it meanwhile).
int OperatorCodeUses(const QString &code);
// Replaces the grants of an operator or role by one row per catalogue node,
// `states` by AuthorityCode (missing codes count 1); inside the caller's
// transaction.
void WriteGrants(const QString &userCode, const QHash<QString, int> &states);
// The stored password hash of an operator (never shown, never listed).
QString StoredPasswordHash(const QString &code);

// Refusal of deleting (use elsewhere, role still named, oneself), empty
// when the row may go.
QString OperatorDeleteRefusal(const QString &code, const QString &name);
QString RoleDeleteRefusal(const QString &name);
// Deletes the grants of an operator or role (inside the caller's transaction).
void DeleteGrants(const QString &userCode);

// Operation log search; empty fields add no condition, text is compared
// literally. Dates are whole days: the "to" day is included.
struct LogFilter {
    QString userCode, userName, dept, authorityCode;
    QDate from, to;
};
QString LogSearchSql(const LogFilter &f, QVariantList &params);
void DeleteLogRow(qint64 logId);
void ClearLog();

} // namespace qx::admin

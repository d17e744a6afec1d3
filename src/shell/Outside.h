#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace qx::shell {

// Settings of the outside links (SysConfig ConfigText); empty means not set.
inline constexpr const char *kCfgVideoUrl = "S01QP902";
inline constexpr const char *kCfgHomePageUrl = "S01QP903";
inline constexpr const char *kCfgNovelUrl = "S01QP904";
inline constexpr const char *kCfgFeedbackMail = "S01QP905";
inline constexpr const char *kCfgWebMsgUrl = "S01QP906";
inline constexpr const char *kCfgWebMsgKey = "S01QP907";
inline constexpr const char *kCfgContactQQ = "S01QP908";
inline constexpr const char *kCfgContactWeChat = "S01QP909";
inline constexpr const char *kCfgContactPhone = "S01QP910";

// How pages, documents and programs are started; tests record instead.
using UrlOpener = std::function<bool(const QUrl &url)>;
using ProgramStarter = std::function<bool(const QString &program)>;
void SetOutsideHooks(UrlOpener opener, ProgramStarter starter);

bool OpenUrl(const QUrl &url);

// First of the candidates found on PATH, empty when none is installed.
QString FindProgram(const QStringList &candidates);
QStringList CalculatorPrograms();
QStringList TextEditorPrograms();

// "计算器" and "记事本": starts the first installed program or tells the
// operator that none is installed.
void StartCalculator(QWidget *parent);
void StartTextEditor(QWidget *parent);

// The program's help document: the delivered file, else the compiled-in
// copy written to the data folder on first use.
QString HelpDocumentFile();
void OpenHelp(QWidget *parent);

// A web page kept in a setting; `what` names it in the message shown when
// no address is set ("视频教程").
void OpenConfiguredPage(QWidget *parent, const char *configCode, const QString &what);
void OpenFeedbackMail(QWidget *parent);

// Only web addresses leave the program; anything else is refused.
bool IsWebAddress(const QUrl &url);

} // namespace qx::shell

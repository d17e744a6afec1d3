/*
 * Routes everything that leaves the program (web pages, mail, help and outside programs) through
 * two optional hooks, falling back to QDesktopServices and QProcess::startDetached when a hook is
 * empty. The calculator and editor commands start the first candidate found on PATH, and tell the
 * operator when none is found or it fails to start. The help document comes from the delivered
 * folder, or else from compiled-in resources copied into the data folder. Configured pages and the
 * feedback mail read their settings and check them before opening, showing a message for each kind
 * of failure.
 */
#include "Outside.h"
#include "core/Config.h"
#include "core/DataFolder.h"
#include "widgets/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace qx::shell {

namespace {

UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}

ProgramStarter &starter()
{
    static ProgramStarter s;
    return s;
}

bool startProgram(const QString &program)
{
    if (starter())
        return starter()(program);
    // Started detached with no arguments, so the program keeps running independently of this one.
    return QProcess::startDetached(program, {});
}

} // namespace

// Passing empty functions restores the default behaviour for that kind of call.
void SetOutsideHooks(UrlOpener o, ProgramStarter s)
{
    opener() = std::move(o);
    starter() = std::move(s);
}

bool OpenUrl(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

QString FindProgram(const QStringList &candidates)
{
    // Candidates are tried in list order, so earlier names take preference when several are
    // installed.
    for (const QString &c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QStringList CalculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
            QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("speedcrunch"),
            QStringLiteral("xcalc")};
}

QStringList TextEditorPrograms()
{
    return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"), QStringLiteral("kwrite"),
            QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"), QStringLiteral("featherpad"),
            QStringLiteral("leafpad"), QStringLiteral("geany")};
}

static void startOneOf(QWidget *parent, const QStringList &candidates, const QString &missing)
{
    const QString program = FindProgram(candidates);
    // A program that is found but fails to start gets the same message as one that is missing.
    if (program.isEmpty() || !startProgram(program))
        ui::Info(parent, missing);
}

void StartCalculator(QWidget *parent)
{
    startOneOf(parent, CalculatorPrograms(),
               QStringLiteral("没有找到计算器程序。请先安装一个计算器（例如 gnome-calculator 或 kcalc）。"));
}

void StartTextEditor(QWidget *parent)
{
    startOneOf(parent, TextEditorPrograms(),
               QStringLiteral("没有找到文本编辑器。请先安装一个文本编辑器（例如 gnome-text-editor、gedit 或 mousepad）。"));
}

QString HelpDocumentFile()
{
    // The delivered copy always matches the program and needs no writing;
    // the compiled-in one serves a program started outside both layouts.
    const QString delivered = DeliveredFolder();
    // When the delivered layout exists, nothing is copied.
    if (!delivered.isEmpty())
        return delivered + QStringLiteral("/help/quovix-help.html");
    const QString dir = DataFolder::path() + QStringLiteral("/Help");
    const QString file = dir + QStringLiteral("/帮助文件.html");
    // The text and its pictures, each rewritten when the program brings a newer one.
    const QString from = QStringLiteral(":/quovix/shell/help");
    // Each resource file is compared byte for byte with its copy on disk and rewritten only when
    // it differs or is missing. The main page is renamed to 帮助文件.html; the pictures keep their
    // names. Any read or write failure returns empty so OpenHelp can name the folder.
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        QFile src(from + QLatin1Char('/') + name);
        if (!src.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = src.readAll();
        const QString to = name == QLatin1String("quovix-help.html") ? file : dir + QLatin1Char('/') + name;
        QFile cur(to);
        if (cur.open(QIODevice::ReadOnly) && cur.readAll() == bytes)
            continue;
        // The read handle is closed before the same file is reopened for a truncating write.
        cur.close();
        QDir().mkpath(dir);
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return {};
    }
    return QFileInfo::exists(file) ? file : QString();
}

void OpenHelp(QWidget *parent)
{
    const QString file = HelpDocumentFile();
    if (file.isEmpty())
        ui::Info(parent, QStringLiteral("无法写出帮助文件（文件夹：%1/Help）。").arg(QDir::toNativeSeparators(DataFolder::path())));
    else if (!OpenUrl(QUrl::fromLocalFile(file)))
        // Without a browser the user can still open the file by hand.
        ui::Info(parent, QStringLiteral("无法打开帮助文件，请用浏览器打开：\n%1").arg(QDir::toNativeSeparators(file)));
}

bool IsWebAddress(const QUrl &url)
{
    // Requires both a host and an http(s) scheme, so file, mailto and host-less addresses are
    // refused. A bare host typed without a scheme passes, because QUrl::fromUserInput adds http.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void OpenConfiguredPage(QWidget *parent, const char *configCode, const QString &what)
{
    const QString text = GetConfigText(QLatin1String(configCode)).trimmed();
    if (text.isEmpty()) {
        ui::Info(parent, QStringLiteral("没有设置%1的网址。").arg(what));
        return;
    }
    const QUrl url = QUrl::fromUserInput(text);
    if (!IsWebAddress(url)) {
        ui::Info(parent, QStringLiteral("%1的网址“%2”无效。").arg(what, text));
        return;
    }
    if (!OpenUrl(url))
        ui::Info(parent, QStringLiteral("无法打开网页 %1。").arg(url.toString()));
}

void OpenFeedbackMail(QWidget *parent)
{
    const QString mail = GetConfigText(QLatin1String(kCfgFeedbackMail)).trimmed();
    // Requires at least an '@'; the address then goes into the URL path as typed.
    if (mail.isEmpty() || !mail.contains(QLatin1Char('@'))) {
        ui::Info(parent, QStringLiteral("没有设置意见反馈的邮箱地址。"));
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(mail);
    // The subject is percent-encoded so the Chinese text survives in the mailto query.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Quovix 意见反馈"))));
    if (!OpenUrl(url))
        ui::Info(parent, QStringLiteral("无法打开邮件程序。"));
}

} // namespace qx::shell

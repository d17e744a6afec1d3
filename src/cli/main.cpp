// quovix-admin: account-set administration from the command line.
#include "core/AccountSet.h"
#include "core/CopySet.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Import.h"
#include "core/Login.h"
#include "core/PgSetup.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "reports/DocumentDatasets.h"
#include "reports/PrintMenu.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unistd.h>

using namespace qx;

namespace {

// Printed for --help or -h anywhere on the command line; errors only point to it.
const char *kUsage =
    "usage: quovix-admin [--data-dir DIR] COMMAND ...\n"
    "  init CODE NAME [--file FILE.db]            new SQLite account set in Database/\n"
    "  init CODE NAME --pg --server HOST[:PORT] --database DB --user USER [--password-stdin]\n"
    "                                             new account set on a PostgreSQL server (an existing empty\n"
    "                                             database is set up in place; a missing one is created)\n"
    "  attach CODE NAME --pg --server HOST[:PORT] --database DB --user USER [--password-stdin]\n"
    "  attach CODE NAME --file FILE.db            add an existing account set to the list (verified first)\n"
    "  list                                       list the account sets\n"
    "  check CODE                                 schema version and integrity\n"
    "  backup CODE [FILE]                         consistent copy (default: Backup/CODE-time)\n"
    "  restore CODE FILE [--end-sessions | --wait SECONDS]\n"
    "                                             replace the account set by a backup; on a server set\n"
    "                                             others connected end it, unless their sessions are\n"
    "                                             ended or waited for\n"
    "  copy-set FROM TO                           copy every table of set FROM into set TO (SQLite or\n"
    "                                             PostgreSQL), checked by row counts and checksums;\n"
    "                                             TO must be empty or newly created\n"
    "  report CODE --print ID --entry N --out F.pdf [--number NO] [--operator NAME] [--force]\n"
    "                                             render a print-menu entry with its window's datasets\n"
    "  report CODE --template F.qxr --datasets ID --out F.pdf [--number NO] [--operator NAME] [--force]\n"
    "                                             render a template file with the datasets of print menu ID\n"
    "                                             (--force replaces an existing F.pdf; never one in the data folder)\n"
    "  import CODE --grid N FILE [--sheet S]      load a worksheet (.xlsx, .xls, .csv) into the table of grid N\n"
    "                                             by the grid's kept field mapping, all rows or none\n";

// Thrown for a malformed command line. main turns it into exit status 2 with a hint to --help,
// while core Error gives status 1.
struct UsageError {
    QString message;
};

// Writes one line as UTF-8 to stdout.
void out(const QString &s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout); }

// Takes the next positional argument from the front, so it only works once the options before it
// have been removed or when positionals come first.
QString take(QStringList &args, const QString &what)
{
    if (args.isEmpty())
        throw UsageError{QStringLiteral("missing %1").arg(what)};
    return args.takeFirst();
}

// Finds the option anywhere and removes it together with its value. An absent option returns an
// empty string, the same as an empty value, so callers that must tell these apart check contains
// first. Example: [001, --file, a.db] returns a.db and leaves [001].
QString option(QStringList &args, const QString &name)
{
    const int i = args.indexOf(name);
    if (i < 0)
        return {};
    if (i + 1 >= args.size())
        throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

// Removes every copy of the switch and reports whether there was one.
bool flag(QStringList &args, const QString &name) { return args.removeAll(name) > 0; }

// Called after all known options are removed, so whatever is left is unexpected.
void noMore(const QStringList &args)
{
    if (!args.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument %1").arg(args.first())};
}

// Options of one form of a command that the other form does not take.
void refuseOptions(const QStringList &args, const QStringList &names, const QString &why)
{
    for (const QString &n : names)
        if (args.contains(n))
            throw UsageError{QStringLiteral("%1 %2").arg(n, why)};
}

// "host" or "host:port" (port 1-65535), "[v6]" or "[v6]:port".
void checkServer(const QString &server)
{
    // Accepts a bracketed IPv6 address, or a host without whitespace, colons, brackets or slashes,
    // optionally followed by a port of up to five digits. With no port the default 5432 passes the
    // range check. Example: `db:70000` matches the pattern but fails the range, and an unbracketed
    // `::1` fails the pattern.
    static const QRegularExpression form(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^\\s:\\[\\]/]+)(:(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(server);
    const int port = m.captured(3).isEmpty() ? 5432 : m.captured(3).toInt();
    if (!m.hasMatch() || port < 1 || port > 65535)
        throw UsageError{QStringLiteral("--server needs HOST or HOST:PORT (port 1-65535), not \"%1\"").arg(server)};
}

// A backup is a plain file: a folder or a device given for one is named as such.
void checkBackupPath(const QString &file, bool mustExist)
{
    // Refuses a folder or a non-regular file; a missing file is refused only when it has to be
    // read.
    const QFileInfo f(file);
    if (f.isDir())
        throw Error(QStringLiteral("%1 是文件夹，请给出备份文件的名字。").arg(file));
    if (f.exists() && !f.isFile())
        throw Error(QStringLiteral("%1 不是普通文件（设备或管道不能用作备份文件）。").arg(file));
    if (mustExist && !f.exists())
        throw Error(QStringLiteral("备份文件 %1 不存在。").arg(file));
}

// Looks up a set in the list of sets; an unknown code is an Error, not a usage error.
LinkRow linkOrFail(const QString &code)
{
    const auto row = links::find(code);
    if (!row)
        throw Error(QStringLiteral("账套“%1”不存在。").arg(code));
    return *row;
}

// The set init and attach name: code, name and where it lives (--pg with
// its server, or a SQLite --file; init makes CODE.db when neither is given).
struct SetArgs {
    LinkRow row;
    bool pg = false;
    QString file, password;
    ConnectionParams params;
};

// CODE and NAME are taken before any option is removed, so they must come first. The options are
// then all removed before noMore rejects leftovers. An already used code is refused before
// anything is created.
SetArgs readSetArgs(QStringList &args)
{
    SetArgs a;
    a.row.LinksCode = take(args, QStringLiteral("CODE"));
    a.row.LinksName = take(args, QStringLiteral("NAME"));
    a.pg = flag(args, QStringLiteral("--pg"));
    a.file = option(args, QStringLiteral("--file"));
    const QString server = option(args, QStringLiteral("--server"));
    const QString database = option(args, QStringLiteral("--database"));
    const QString user = option(args, QStringLiteral("--user"));
    const bool passwordStdin = flag(args, QStringLiteral("--password-stdin"));
    noMore(args);
    if (a.pg && !a.file.isEmpty())
        throw UsageError{QStringLiteral("--file is for a SQLite account set, not with --pg")};
    if (!a.pg && (!server.isEmpty() || !database.isEmpty() || !user.isEmpty() || passwordStdin))
        throw UsageError{QStringLiteral("--server, --database, --user and --password-stdin need --pg")};
    if (a.pg && !server.isEmpty())
        checkServer(server);
    if (links::find(a.row.LinksCode))
        throw Error(QStringLiteral("账套编号“%1”已经存在。").arg(a.row.LinksCode));
    if (a.pg) {
        if (server.isEmpty() || database.isEmpty() || user.isEmpty())
            throw UsageError{QStringLiteral("--pg needs --server, --database and --user")};
        if (passwordStdin) {
            // Reads a single line from stdin as the password; without --password-stdin it stays
            // empty.
            QTextStream in(stdin);
            a.password = in.readLine();
        }
        a.row.LinksMode = QLatin1String(kLinksModePostgres);
        a.row.LinksServer = server;
        a.row.LinksDB = database;
        a.row.LinksUser = user;
        a.params.backend = Backend::Postgres;
        a.params.setServer(server);
        a.params.database = database;
        a.params.user = user;
        a.params.password = a.password;
    } else {
        a.row.LinksMode = QLatin1String(kLinksModeSqlite);
        // Without --file a SQLite set is named after its code, e.g. code 002 gives 002.db.
        a.row.LinksDB = a.file.isEmpty() ? a.row.LinksCode + QStringLiteral(".db") : a.file;
    }
    links::checkNames(a.row);
    // SQLite connection details come from the list row itself, so they match what later commands
    // will read from the list.
    if (!a.pg)
        a.params = a.row.connection();
    return a;
}

int init(QStringList args)
{
    SetArgs a = readSetArgs(args);
    // The database first, the list row after: a failure leaves neither a row
    // nor a key file behind.
    accountset::create(a.params);
    // Sets created or attached here are recorded as made by Admin.
    a.row.LinksOperator = QStringLiteral("Admin");
    try {
        links::save(a.row, a.password);
    } catch (...) {
        // Only a SQLite file is removed here; a server database created by accountset::create is
        // left in place.
        if (!a.pg)
            QFile::remove(a.params.file);
        throw;
    }
    // The stored row is read back so the printed description is the one later commands will use.
    const LinkRow stored = linkOrFail(a.row.LinksCode);
    out(QStringLiteral("created %1 %2 (%3)").arg(a.row.LinksCode, a.row.LinksName, stored.connection().describe()));
    return 0;
}

// Adds a set that exists already: it must be a whole account set of this
// program, and the list names it only after that is checked.
int attach(QStringList args)
{
    SetArgs a = readSetArgs(args);
    // readSetArgs allows neither --pg nor --file (init then defaults to CODE.db), but attach needs
    // one or the other.
    if (!a.pg && a.file.isEmpty())
        throw UsageError{QStringLiteral("attach needs either --pg with --server, --database and --user, or --file")};
    QString what;
    if (a.pg) {
        const pgsetup::Diagnosis d = pgsetup::verifySet(a.params);
        what = QStringLiteral("company %1, version %2").arg(d.company.isEmpty() ? QStringLiteral("-") : d.company).arg(d.version);
    } else {
        const auto report = accountset::check(a.params);
        if (!report.problems.isEmpty())
            throw Error(QStringLiteral("%1 不是完整的账套：%2").arg(a.file, report.problems.mid(0, 3).join(QLatin1Char(' '))));
        what = QStringLiteral("version %1").arg(report.version);
    }
    a.row.LinksOperator = QStringLiteral("Admin");
    links::save(a.row, a.password);
    out(QStringLiteral("attached %1 %2 (%3; %4)").arg(a.row.LinksCode, a.row.LinksName, linkOrFail(a.row.LinksCode).connection().describe(), what));
    return 0;
}

// A row whose connection cannot be described is still listed, with the error text in place of the
// location, so one bad row does not end the listing.
int list(QStringList args)
{
    noMore(args);
    for (const LinkRow &r : links::all()) {
        QString where;
        try {
            where = r.connection().describe();
        } catch (const Error &e) {
            where = e.message();
        }
        // Output is tab-separated: code, name, mode, location.
        out(QStringLiteral("%1\t%2\t%3\t%4").arg(r.LinksCode, r.LinksName, r.LinksMode, where));
    }
    return 0;
}

// Prints every problem before failing with their count, so the exit status is 1 whenever there is
// any problem.
int check(QStringList args)
{
    const QString code = take(args, QStringLiteral("CODE"));
    noMore(args);
    const auto report = accountset::check(linkOrFail(code).connection());
    out(QStringLiteral("schema version: %1 (program: %2)").arg(report.version).arg(schema::currentVersion()));
    for (const QString &p : report.problems)
        out(QStringLiteral("problem: ") + p);
    if (!report.problems.isEmpty())
        throw Error(QStringLiteral("账套“%1”有 %2 个问题。").arg(code).arg(report.problems.size()));
    out(QStringLiteral("ok"));
    return 0;
}

int backup(QStringList args)
{
    const QString code = take(args, QStringLiteral("CODE"));
    // The backup file is an optional second positional argument.
    QString file = args.isEmpty() ? QString() : args.takeFirst();
    noMore(args);
    if (!file.isEmpty())
        checkBackupPath(file, false);
    const LinkRow link = linkOrFail(code);
    // The default name is built from the backup folder, the code and the current time formatted
    // yyyyMMdd-HHmmss, with .dump when dbMode() is 2 and .db otherwise.
    if (file.isEmpty())
        file = DataFolder::backupDir() + QLatin1Char('/') + code + QLatin1Char('-')
             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
             + (link.dbMode() == 2 ? QStringLiteral(".dump") : QStringLiteral(".db"));
    accountset::backup(link.connection(), file);
    out(QStringLiteral("backup written: ") + QFileInfo(file).absoluteFilePath());
    return 0;
}

int restore(QStringList args)
{
    const QString code = take(args, QStringLiteral("CODE"));
    const QString file = take(args, QStringLiteral("FILE"));
    accountset::SharedRestore how;
    if (flag(args, QStringLiteral("--end-sessions")))
        how.others = accountset::OthersConnected::End;
    // --end-sessions has already been removed by flag, so giving it together with --wait is caught
    // here. Zero seconds is accepted.
    if (args.contains(QStringLiteral("--wait"))) {
        if (how.others == accountset::OthersConnected::End)
            throw UsageError{QStringLiteral("--end-sessions and --wait exclude each other")};
        const QString v = option(args, QStringLiteral("--wait"));
        bool ok = false;
        const int seconds = v.toInt(&ok);
        if (!ok || seconds < 0)
            throw UsageError{QStringLiteral("--wait needs a number of seconds")};
        how.others = accountset::OthersConnected::Wait;
        how.waitMs = seconds * 1000;
    }
    noMore(args);
    checkBackupPath(file, true);
    accountset::restore(file, linkOrFail(code).connection(), how);
    out(QStringLiteral("restored %1 from %2").arg(code, file));
    return 0;
}

// An absent option gives an empty string, which fails toInt, so this also makes the option
// required.
int intOption(QStringList &args, const QString &name)
{
    const QString v = option(args, name);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("%1 needs a whole number").arg(name)};
    return n;
}

// A function-local static holds the path of the report part file, so the signal handler can remove
// an unfinished one.
QString &pendingReport()
{
    static QString f;
    return f;
}
void setPendingReport(const QString &f) { pendingReport() = f; }

// Requires an exact match or the folder followed by a slash, so /data2 is not inside /data. An
// empty folder contains nothing.
bool inside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// A report never lands in the data folder (it would replace an account set
// or the list of sets), nor on an existing file unless asked to.
void checkReportTarget(const QString &outFile, bool force)
{
    // Canonical paths resolve symlinks on both sides. The target is built from the canonical
    // folder plus the file name because the file may not exist yet, and an existing file is also
    // checked by its own canonical path, catching a link that points into the data folder. This
    // check comes before the existence check, so --force never overrides it.
    const QFileInfo out(outFile);
    const QFileInfo dir(out.absolutePath());
    if (!dir.isDir())
        throw Error(QStringLiteral("文件夹 %1 不存在。").arg(dir.filePath()));
    const QString data = QFileInfo(DataFolder::path()).canonicalFilePath();
    const QString where = dir.canonicalFilePath() + QLatin1Char('/') + out.fileName();
    if (inside(where, data) || (out.exists() && inside(out.canonicalFilePath(), data)))
        throw Error(QStringLiteral("不能把报表写到数据文件夹 %1 中，请另选位置。").arg(DataFolder::path()));
    if (out.isDir())
        throw Error(QStringLiteral("%1 是文件夹，请给出 PDF 文件的名字。").arg(outFile));
    if (out.exists() && !out.isFile())
        throw Error(QStringLiteral("%1 不是普通文件。").arg(outFile));
    if (out.exists() && !force)
        throw Error(QStringLiteral("文件 %1 已经存在；要替换它请加 --force。").arg(outFile));
}

// Renders one report to PDF. The operator named (Admin by default) is the
// one whose authority decides over confidential reports.
int report(QStringList args)
{
    const QString code = take(args, QStringLiteral("CODE"));
    // Whether the --print form is used is decided before any option is removed.
    const bool stored = args.contains(QStringLiteral("--print"));
    const QString templateFile = option(args, QStringLiteral("--template"));
    // Exactly one of --print and --template must be given.
    if (stored == !templateFile.isEmpty())
        throw UsageError{QStringLiteral("report needs either --print and --entry or --template and --datasets")};
    if (stored)
        refuseOptions(args, {QStringLiteral("--datasets")}, QStringLiteral("goes with --template, not --print"));
    else
        refuseOptions(args, {QStringLiteral("--entry")}, QStringLiteral("goes with --print, not --template"));
    const bool force = flag(args, QStringLiteral("--force"));
    // The --datasets number of the template form serves as the print menu id, like --print in the
    // stored form.
    const int printId = stored ? intOption(args, QStringLiteral("--print")) : intOption(args, QStringLiteral("--datasets"));
    const int entry = stored ? intOption(args, QStringLiteral("--entry")) : 0;
    const QString number = option(args, QStringLiteral("--number"));
    QString operatorName = option(args, QStringLiteral("--operator"));
    const QString outFile = option(args, QStringLiteral("--out"));
    noMore(args);
    if (outFile.isEmpty())
        throw UsageError{QStringLiteral("report needs --out FILE.pdf")};
    if (operatorName.isEmpty())
        operatorName = QStringLiteral("Admin");
    checkReportTarget(outFile, force);

    // A template file is read before the account set is opened, so a bad file fails first.
    ReportTemplate t = stored ? ReportTemplate() : ReportTemplate::fromFile(templateFile);
    accountset::open(linkOrFail(code).connection());
    // The operator is looked up by name among rows whose type is 操作员, and that row fills the
    // session that report preparation reads.
    QSqlQuery op = Query(QStringLiteral("select OperatorCode, OperatorName, OperatorRole, OperatorDept from DicOperator "
                                        "where OperatorName = ? and OperatorType = '操作员'"),
                         {operatorName});
    if (!NextRow(op))
        throw Error(QStringLiteral("操作员“%1”不存在。").arg(operatorName));
    SessionState &s = session();
    s.CurrentOperatorCode = op.value(0).toString();
    s.CurrentOperatorName = op.value(1).toString();
    const QString roleName = op.value(2).toString();
    s.CurrentOperatorDept = op.value(3).toString();
    op.finish();
    s.CurrentRoleCode = RoleCodeOf(roleName);
    s.BusinessDate = QDateTime::currentDateTime();

    if (stored) {
        bool refused = false;
        // When the load is refused, the fixed confidential-report message is raised instead of
        // rendering.
        const auto loaded = LoadPrintTemplate(printId, entry, true, &refused);
        if (refused)
            throw Error(QString::fromUtf16(kSecretReportMessage));
        t = *loaded;
    }
    const DocumentDatasets sets(printId, number);
    // Names are looked up in the print menu's datasets first, then in the global registry.
    const PreparedReport r = PrepareReport(t, [&](const QString &name) -> ReportDataset * {
        if (ReportDataset *d = sets.find(name))
            return d;
        return DatasetRegistry::global().find(name); // 企业资料, 操作员资料
    });
    // Written beside the target and moved over it at the end: a failed
    // render leaves whatever was there.
    const QString part = QStringLiteral("%1.%2.part").arg(outFile).arg(QCoreApplication::applicationPid());
    setPendingReport(part);
    try {
        WritePdf(r, part);
    } catch (...) {
        QFile::remove(part);
        setPendingReport({});
        throw;
    }
    // POSIX rename replaces an existing target in one step. On failure the part file is removed
    // and the target is left as it was.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(outFile).constData()) != 0) {
        QFile::remove(part);
        setPendingReport({});
        throw Error(QStringLiteral("无法写入 %1。").arg(outFile));
    }
    setPendingReport({});
    DatasetRegistry::global().refreshStandard();
    // Reports the number of pages rendered and the absolute path of the written file.
    out(QStringLiteral("%1 page(s) written: %2").arg(r.pages.size()).arg(QFileInfo(outFile).absoluteFilePath()));
    return 0;
}

// The window's import without the window: the grid's kept mapping (or its
// captions), the same checks and refusals, all rows or none.
int importSheet(QStringList args)
{
    // contains is checked first because option returns an empty string both for an absent --sheet
    // and for an empty value.
    const bool sheetGiven = args.contains(QStringLiteral("--sheet"));
    const QString sheetName = option(args, QStringLiteral("--sheet"));
    if (sheetGiven && sheetName.isEmpty())
        throw UsageError{QStringLiteral("--sheet needs a sheet name")};
    // The presence check gives a clearer message than intOption's "needs a whole number".
    if (!args.contains(QStringLiteral("--grid")))
        throw UsageError{QStringLiteral("import needs --grid N")};
    const int grid = intOption(args, QStringLiteral("--grid"));
    // Options are removed before CODE and FILE are taken, so here positionals may stand after
    // options.
    const QString code = take(args, QStringLiteral("CODE"));
    const QString file = take(args, QStringLiteral("FILE"));
    noMore(args);
    accountset::open(linkOrFail(code).connection());
    const import::Outcome o = import::ImportFile(grid, file, sheetName);
    out(QStringLiteral("imported %1 row(s) into %2 from %3").arg(o.result.inserted).arg(o.table, QFileInfo(file).fileName()));
    if (o.result.skippedEmpty > 0)
        out(QStringLiteral("skipped %1 empty row(s)").arg(o.result.skippedEmpty));
    if (!o.unused.isEmpty())
        out(QStringLiteral("not imported (not a stored column): ") + o.unused.join(QStringLiteral(", ")));
    return 0;
}

// A backup interrupted from the terminal leaves no part file behind.
extern "C" void onSignal(int sig)
{
    accountset::removePendingFile();
    if (!pendingReport().isEmpty())
        ::unlink(QFile::encodeName(pendingReport()).constData());
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

// Errors are one line each: Qt's note about a missing runtime folder
// (a command run outside a desktop session) is not one of them.
int copySet(QStringList args)
{
    const QString from = take(args, QStringLiteral("FROM"));
    const QString to = take(args, QStringLiteral("TO"));
    noMore(args);
    // Both codes must be in the list before the copy starts.
    const ConnectionParams source = linkOrFail(from).connection();
    const ConnectionParams target = linkOrFail(to).connection();
    const auto report = accountset::copySet(source, target);
    for (const auto &t : report.tables)
        out(QStringLiteral("%1\t%2\t%3").arg(t.table).arg(t.rows).arg(QString::fromLatin1(t.digest)));
    out(QStringLiteral("copied %1 rows in %2 tables from %3 to %4; counts and checksums agree")
            .arg(report.rows)
            .arg(report.tables.size())
            .arg(source.describe(), target.describe()));
    return 0;
}

// Drops QStandardPaths notes and debug or info messages; every other message goes to stderr.
static void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    // Reports lay out text with real fonts: that needs the GUI module,
    // without a display.
    const bool gui = argc > 1 && std::find(argv + 1, argv + argc, std::string_view("report")) != argv + argc;
    // Offscreen is chosen only if the user has not set a platform.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Handlers are installed before any work, so every command's part files are covered.
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, onSignal);
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Quovix"));
    // Drops the program name; everything after it is parsed here.
    QStringList args = app->arguments().mid(1);
    try {
        // --data-dir may stand anywhere and is applied before any other step touches the data
        // folder.
        const bool dirGiven = args.contains(QStringLiteral("--data-dir"));
        const QString dir = option(args, QStringLiteral("--data-dir"));
        if (dirGiven && dir.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--data-dir needs a folder name")};
        if (dirGiven)
            DataFolder::setPath(dir);
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.isEmpty())
            throw UsageError{QStringLiteral("missing COMMAND")};
        const QString cmd = args.takeFirst();
        static const QStringList commands{QStringLiteral("init"), QStringLiteral("attach"), QStringLiteral("list"), QStringLiteral("check"),
                                          QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("report"),
                                          QStringLiteral("import"), QStringLiteral("copy-set")};
        if (!commands.contains(cmd))
            throw UsageError{QStringLiteral("unknown command %1").arg(cmd)};
        // Only init and attach make a data folder, and in a new one the set
        // they add is the first (no default "001" beside it); the other
        // commands work on one that is there and never create anything in it.
        if (cmd == QLatin1String("init") || cmd == QLatin1String("attach"))
            DataFolder::ensure(false);
        else if (!QFileInfo(DataFolder::listDbFile()).isFile())
            throw Error(QStringLiteral("数据文件夹 %1 中没有账套列表 Links.db（可先用 init 新建账套）。").arg(DataFolder::path()));
        if (cmd == QLatin1String("init")) return init(args);
        if (cmd == QLatin1String("attach")) return attach(args);
        if (cmd == QLatin1String("list")) return list(args);
        if (cmd == QLatin1String("check")) return check(args);
        if (cmd == QLatin1String("backup")) return backup(args);
        if (cmd == QLatin1String("restore")) return restore(args);
        if (cmd == QLatin1String("report")) return report(args);
        if (cmd == QLatin1String("import")) return importSheet(args);
        if (cmd == QLatin1String("copy-set")) return copySet(args);
        throw UsageError{QStringLiteral("unknown command %1").arg(cmd)};
    } catch (const UsageError &e) {
        // Usage errors exit with status 2.
        std::fprintf(stderr, "quovix-admin: %s (quovix-admin --help shows the usage)\n", e.message.toUtf8().constData());
        return 2;
    } catch (const Error &e) {
        // simplified collapses newlines and runs of spaces so each error prints as one line, with
        // exit status 1.
        std::fprintf(stderr, "quovix-admin: %s\n", e.message().simplified().toUtf8().constData());
        return 1;
    }
}

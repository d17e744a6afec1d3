// quovix-admin: account-set administration from the command line.
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace qx;

namespace {

const char *kUsage =
    "usage: quovix-admin [--data-dir DIR] COMMAND ...\n"
    "  init CODE NAME [--file FILE.db]            new SQLite account set in Database/\n"
    "  init CODE NAME --pg --server HOST[:PORT] --database DB --user USER [--password-stdin]\n"
    "                                             new account set on a PostgreSQL server\n"
    "  list                                       list the account sets\n"
    "  check CODE                                 schema version and integrity\n"
    "  backup CODE [FILE]                         consistent copy (default: Backup/CODE-time)\n"
    "  restore CODE FILE                          replace the account set by a backup\n";

struct UsageError {
    QString message;
};

void out(const QString &s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout); }

QString take(QStringList &args, const QString &what)
{
    if (args.isEmpty())
        throw UsageError{QStringLiteral("missing %1").arg(what)};
    return args.takeFirst();
}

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

bool flag(QStringList &args, const QString &name) { return args.removeAll(name) > 0; }

void noMore(const QStringList &args)
{
    if (!args.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument %1").arg(args.first())};
}

LinkRow linkOrFail(const QString &code)
{
    const auto row = links::find(code);
    if (!row)
        throw Error(QStringLiteral("账套“%1”不存在。").arg(code));
    return *row;
}

int init(QStringList args)
{
    LinkRow row;
    row.LinksCode = take(args, QStringLiteral("CODE"));
    row.LinksName = take(args, QStringLiteral("NAME"));
    const bool pg = flag(args, QStringLiteral("--pg"));
    const QString file = option(args, QStringLiteral("--file"));
    const QString server = option(args, QStringLiteral("--server"));
    const QString database = option(args, QStringLiteral("--database"));
    const QString user = option(args, QStringLiteral("--user"));
    const bool passwordStdin = flag(args, QStringLiteral("--password-stdin"));
    noMore(args);
    if (links::find(row.LinksCode))
        throw Error(QStringLiteral("账套编号“%1”已经存在。").arg(row.LinksCode));
    QString password;
    if (pg) {
        if (server.isEmpty() || database.isEmpty() || user.isEmpty())
            throw UsageError{QStringLiteral("--pg needs --server, --database and --user")};
        if (passwordStdin) {
            QTextStream in(stdin);
            password = in.readLine();
        }
        row.LinksMode = QLatin1String(kLinksModePostgres);
        row.LinksServer = server;
        row.LinksDB = database;
        row.LinksUser = user;
    } else {
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = file.isEmpty() ? row.LinksCode + QStringLiteral(".db") : file;
    }
    // Sealing the password first also proves the key file can be written.
    links::save(row, password);
    LinkRow stored = linkOrFail(row.LinksCode);
    try {
        accountset::create(stored.connection());
    } catch (...) {
        links::remove(row.LinksCode);
        throw;
    }
    stored.LinksOperator = QStringLiteral("Admin");
    links::save(stored);
    out(QStringLiteral("created %1 %2 (%3)").arg(row.LinksCode, row.LinksName, stored.connection().describe()));
    return 0;
}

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
        out(QStringLiteral("%1\t%2\t%3\t%4").arg(r.LinksCode, r.LinksName, r.LinksMode, where));
    }
    return 0;
}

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
    QString file = args.isEmpty() ? QString() : args.takeFirst();
    noMore(args);
    const LinkRow link = linkOrFail(code);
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
    noMore(args);
    accountset::restore(file, linkOrFail(code).connection());
    out(QStringLiteral("restored %1 from %2").arg(code, file));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quovix"));
    QStringList args = app.arguments().mid(1);
    try {
        const QString dir = option(args, QStringLiteral("--data-dir"));
        if (!dir.isEmpty())
            DataFolder::setPath(dir);
        if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
            std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
            return args.isEmpty() ? 2 : 0;
        }
        const QString cmd = args.takeFirst();
        static const QStringList commands{QStringLiteral("init"), QStringLiteral("list"), QStringLiteral("check"),
                                          QStringLiteral("backup"), QStringLiteral("restore")};
        if (!commands.contains(cmd))
            throw UsageError{QStringLiteral("unknown command %1").arg(cmd)};
        DataFolder::ensure();
        if (cmd == QLatin1String("init")) return init(args);
        if (cmd == QLatin1String("list")) return list(args);
        if (cmd == QLatin1String("check")) return check(args);
        if (cmd == QLatin1String("backup")) return backup(args);
        if (cmd == QLatin1String("restore")) return restore(args);
        throw UsageError{QStringLiteral("unknown command %1").arg(cmd)};
    } catch (const UsageError &e) {
        std::fprintf(stderr, "quovix-admin: %s\n%s", e.message.toUtf8().constData(), kUsage);
        return 2;
    } catch (const Error &e) {
        std::fprintf(stderr, "quovix-admin: %s\n", e.message().simplified().toUtf8().constData());
        return 1;
    }
}

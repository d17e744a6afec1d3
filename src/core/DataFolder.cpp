/*
 * Finds the program's data folder (a chosen path, else the per-user data location), builds its
 * subfolders and the account-set list database, and can add a first SQLite account set. It keeps
 * one named connection to the list database and reuses it while it stays open. Reads and writes of
 * the Links, Apps, Imgs and Skins tables go through listQuery and listValue, which open the list
 * on demand and add the list file's path to any error message. LinkRow::connection turns a stored
 * row into connection parameters and opens the sealed server password with the key file from the
 * same folder. DeliveredFolder and LoadAppImage find the read-only files shipped with the program
 * and its pictures, and LoadAppImage falls back to the Imgs table.
 */
#include "DataFolder.h"
#include "AccountSet.h"
#include "Error.h"
#include "Password.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

namespace qx {

namespace {

// The chosen folder is held in a function-local static, which is built on first use. An empty
// value means path() uses the default folder.
QString &chosenPath()
{
    static QString p;
    return p;
}

// The list database stays registered under this connection name. listDb reuses the connection
// while it is open, and closeListDb drops it.
constexpr const char *kListConnection = "quovixList";

// Falls back to ~/.local/share when the platform reports no writable data location, so the result
// is still a usable path. The Quovix folder is added in both cases.
QString defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quovix");
}

// Reads the column by name through the record, so rows from "select *" map the same whatever order
// the table's columns are in.
QVariant field(const QSqlQuery &q, const char *name) { return q.record().value(QLatin1String(name)); }

// Statements on the account-set list: errors name the file.
QSqlQuery listQuery(const QString &sql, const QVariantList &params = {});

// Copies the current row of q into a LinkRow. A column the query did not return gives an invalid
// QVariant, which becomes an empty string.
LinkRow linkFrom(const QSqlQuery &q)
{
    LinkRow r;
    r.LinksCode = field(q, "LinksCode").toString();
    r.LinksName = field(q, "LinksName").toString();
    r.LinksSetPassWord = field(q, "LinksSetPassWord").toString();
    r.LinksMode = field(q, "LinksMode").toString();
    r.LinksServer = field(q, "LinksServer").toString();
    r.LinksDB = field(q, "LinksDB").toString();
    r.LinksUser = field(q, "LinksUser").toString();
    r.LinksPassWord = field(q, "LinksPassWord").toString();
    r.LinksOperator = field(q, "LinksOperator").toString();
    return r;
}

} // namespace

// The list connection is closed first because it was opened on the old folder's Links.db, and the
// next listDb call reopens it under the new path. An empty argument goes back to the default
// folder. A relative one is made absolute against the working directory at the time of this call.
void DataFolder::setPath(const QString &path)
{
    closeListDb();
    chosenPath() = path.isEmpty() ? QString() : QDir(path).absolutePath();
}

// Every derived path is rebuilt from path() on each call, so all of them follow a later setPath.
QString DataFolder::path() { return chosenPath().isEmpty() ? defaultPath() : chosenPath(); }
QString DataFolder::databaseDir() { return path() + QStringLiteral("/Database"); }
QString DataFolder::imagesDir() { return path() + QStringLiteral("/Images"); }
QString DataFolder::backupDir() { return path() + QStringLiteral("/Backup"); }
QString DataFolder::listDbFile() { return path() + QStringLiteral("/Links.db"); }
QString DataFolder::keyFile() { return path() + QStringLiteral("/secret.key"); }

// Returns the registered connection while it is open. Otherwise it makes the folders and list if
// the file is missing, checks the file's header, opens it, and upgrades an older Apps table.
QSqlDatabase DataFolder::listDb()
{
    const QString name = QLatin1String(kListConnection);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    // ensure() runs with its default defaultSet of true, so a first call here can also create
    // account set 001. Its own links::all call re-enters listDb only after the list file has been
    // renamed into place.
    if (!QFileInfo::exists(listDbFile()))
        ensure();
    const QString file = listDbFile();
    // An empty or foreign file is refused, never turned into a new list.
    QFile f(file);
    // An SQLite file starts with the text "SQLite format 3" in its first 16 bytes. A file that
    // cannot be read or lacks that text is refused here, so the driver does not quietly turn an
    // empty or foreign file into a new database.
    if (!f.open(QIODevice::ReadOnly) || !f.read(16).startsWith("SQLite format 3"))
        throw Error(QStringLiteral("账套列表 %1 已经损坏或不是本程序的文件，请从备份中取回。").arg(file));
    f.close();
    ConnectionParams p;
    p.backend = Backend::Sqlite;
    p.file = file;
    QSqlDatabase db = Db::open(p, name);
    // Lists made before the last set was remembered gain its column.
    if (Db::hasTable(QStringLiteral("Apps"), db) && !Db::hasColumn(QStringLiteral("Apps"), QStringLiteral("LastLinks"), db)) {
        Query(QStringLiteral("alter table Apps add column LastLinks text"), {}, db);
        Db::forgetSchemaCache(db);
    }
    return db;
}

void DataFolder::closeListDb() { Db::close(QLatin1String(kListConnection)); }

// The steps run in a fixed order: folders first, then the sweep of half-written backups, then the
// list file, then the default set. Each later step writes into a folder made by an earlier one.
void DataFolder::ensure(bool defaultSet)
{
    for (const QString &d : {path(), databaseDir(), imagesDir(), backupDir()}) {
        // Whether the folder was missing is taken before mkpath runs. Owner-only permissions are
        // then set on folders this call created, and on the root folder on every call.
        const bool made = !QFileInfo::exists(d);
        if (!QDir().mkpath(d))
            throw Error(QStringLiteral("无法创建数据文件夹 %1。").arg(d));
        // Account sets and the key are for this user only.
        if (made || d == path())
            QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Part files of backups that were killed half way.
    accountset::sweepTemporaryFiles(backupDir());

    const QString file = listDbFile();
    if (!QFileInfo::exists(file)) {
        // Built under a temporary name so a half-made list never stays behind.
        const QString tmp = file + QStringLiteral(".new");
        // Removes any .new file left by an earlier run that was interrupted, because the NewOnly
        // open below fails when the file already exists.
        QFile::remove(tmp);
        {
            // Private from the first byte.
            QFile blank(tmp);
            // The file is created empty and set to owner read and write before SQLite writes any
            // content into it.
            if (!blank.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw Error(QStringLiteral("无法创建账套列表 %1。").arg(file));
            blank.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            blank.close();
            ConnectionParams p;
            p.backend = Backend::Sqlite;
            p.file = tmp;
            // If the schema fails at any step, the temporary connection is closed and the
            // half-built file deleted before the error is passed on.
            try {
                QSqlDatabase db = Db::open(p, QStringLiteral("quovixListNew"));
                schema::create(db, SchemaRegistry::listDb(), false);
                // Puts SQLite back on its rollback journal, which leaves no companion log file
                // once the connection closes, so the rename below moves the whole list.
                QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=delete"));
            } catch (...) {
                Db::close(QStringLiteral("quovixListNew"));
                QFile::remove(tmp);
                throw;
            }
            // Closed before the rename so no open connection still refers to the temporary name.
            Db::close(QStringLiteral("quovixListNew"));
        }
        if (!QFile::rename(tmp, file))
            throw Error(QStringLiteral("无法创建账套列表 %1。").arg(file));
    }

    // Runs when no account set is listed, so a list the user has emptied gets set 001 again on the
    // next ensure(true). An existing Quovix.db is reused rather than made again.
    if (defaultSet && links::all().isEmpty()) {
        const QString dbFile = QStringLiteral("Quovix.db");
        const QString full = databaseDir() + QLatin1Char('/') + dbFile;
        if (!QFileInfo::exists(full)) {
            ConnectionParams p;
            p.backend = Backend::Sqlite;
            p.file = full;
            accountset::create(p);
        }
        // Saved with no passwords, so both password columns keep the empty values of a new
        // LinkRow. LinksDB holds only the file name, and connection() resolves it inside
        // databaseDir.
        LinkRow row;
        row.LinksCode = QStringLiteral("001");
        row.LinksName = QStringLiteral("默认账套");
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = dbFile;
        row.LinksOperator = QStringLiteral("Admin");
        links::save(row);
    }
}

// ---------------------------------------------------------------- Links

namespace {

// An error that already names the list file is passed on unchanged. Any other error gets the file
// path put in front, so the message never names the file twice.
QSqlQuery listQuery(const QString &sql, const QVariantList &params)
{
    try {
        return Query(sql, params, DataFolder::listDb());
    } catch (const Error &e) {
        if (e.message().contains(DataFolder::listDbFile()))
            throw;
        throw Error(QStringLiteral("账套列表 %1：%2").arg(DataFolder::listDbFile(), e.message()));
    }
}

// Returns the first column of the first row, or a null QVariant when there is no row. Errors
// thrown while stepping to the row also get the list file's name.
QVariant listValue(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = listQuery(sql, params);
    try {
        return NextRow(q) ? q.value(0) : QVariant();
    } catch (const Error &e) {
        throw Error(QStringLiteral("账套列表 %1：%2").arg(DataFolder::listDbFile(), e.message()));
    }
}

// Codes and names are shown, typed and compared: no line breaks, tabs or
// other control characters, and no bytes that were not text.
void checkText(const QString &what, const QString &text)
{
    // isValidUtf16 catches unpaired surrogates. The loop then flags control characters, including
    // line breaks and tabs, and U+FFFD, which stands where undecodable bytes were read.
    bool bad = !QStringView(text).isValidUtf16();
    for (const QChar c : text)
        bad = bad || c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
    // In the message, each U+FFFD is shown as '?' and whitespace runs are collapsed by
    // simplified(), so the offending text still prints on one line.
    if (bad)
        throw Error(QStringLiteral("%1“%2”含有控制字符（如换行、制表符）或无效的文字，请重新输入。")
                        .arg(what, QString(text).replace(QChar::ReplacementCharacter, QLatin1Char('?')).simplified()));
}

} // namespace

// Compares the exact text, case included, so "sqlite" gives 0.
int LinkRow::dbMode() const
{
    if (LinksMode == QLatin1String(kLinksModeSqlite))
        return 1;
    if (LinksMode == QLatin1String(kLinksModePostgres))
        return 2;
    return 0;
}

ConnectionParams LinkRow::connection() const
{
    ConnectionParams p;
    // For a server set, host, database and user are trimmed. The password is unsealed with the key
    // file in the data folder.
    if (dbMode() == 2) {
        p.backend = Backend::Postgres;
        p.setServer(LinksServer.trimmed());
        p.database = LinksDB.trimmed();
        p.user = LinksUser.trimmed();
        p.password = OpenSecret(LinksPassWord, DataFolder::keyFile());
    } else {
        // Any other mode text falls back to a working file, as a new set does.
        p.backend = Backend::Sqlite;
        const QString name = LinksDB.trimmed();
        // The name must be a bare file name inside the Database folder. For example "Quovix.db"
        // becomes <path>/Database/Quovix.db, while "../x.db" is refused for its '/', as are "."
        // and "..".
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            throw Error(QStringLiteral("账套文件名“%1”无效：只能是 Database 文件夹中的文件名。").arg(LinksDB));
        p.file = DataFolder::databaseDir() + QLatin1Char('/') + name;
    }
    return p;
}

namespace links {

QList<LinkRow> all()
{
    QList<LinkRow> out;
    // Rows come back ordered by code.
    QSqlQuery q = listQuery(QStringLiteral("select * from Links order by LinksCode"), {});
    while (NextRow(q))
        out << linkFrom(q);
    return out;
}

std::optional<LinkRow> find(const QString &code)
{
    QSqlQuery q = listQuery(QStringLiteral("select * from Links where LinksCode = ?"), {code});
    if (!NextRow(q))
        return std::nullopt;
    return linkFrom(q);
}

// The emptiness test uses the trimmed code, but the control-character checks run on the code and
// name exactly as given.
void checkNames(const LinkRow &row)
{
    if (row.LinksCode.trimmed().isEmpty())
        throw Error(QStringLiteral("链接编号不能为空！"));
    checkText(QStringLiteral("账套编号"), row.LinksCode);
    checkText(QStringLiteral("账套名称"), row.LinksName);
}

void save(LinkRow row, const QString &plainPassword, const QString &plainLinkPassword)
{
    checkNames(row);
    // A null string keeps the stored value. An empty but non-null string is sealed or hashed like
    // any other text.
    if (!plainPassword.isNull())
        row.LinksPassWord = SealSecret(plainPassword, DataFolder::keyFile());
    if (!plainLinkPassword.isNull())
        row.LinksSetPassWord = HashPassword(plainLinkPassword);
    QSqlDatabase db = DataFolder::listDb();
    // One value list serves both statements: LinksCode comes last, as the update's where parameter
    // and as the insert's last column.
    const QVariantList values{row.LinksName, row.LinksSetPassWord, row.LinksMode, row.LinksServer, row.LinksDB,
                              row.LinksUser, row.LinksPassWord, row.LinksOperator, row.LinksCode};
    Transaction tx(db);
    QSqlQuery q = Query(QStringLiteral("update Links set LinksName=?, LinksSetPassWord=?, LinksMode=?, LinksServer=?, "
                                       "LinksDB=?, LinksUser=?, LinksPassWord=?, LinksOperator=? where LinksCode=?"),
                        values, db);
    // Inside one transaction the update is tried first, and the insert runs only when no row has
    // that code.
    if (q.numRowsAffected() <= 0)
        Query(QStringLiteral("insert into Links (LinksName, LinksSetPassWord, LinksMode, LinksServer, LinksDB, LinksUser, "
                             "LinksPassWord, LinksOperator, LinksCode) values (?,?,?,?,?,?,?,?,?)"),
              values, db);
    tx.commit();
}

void remove(const QString &code)
{
    listQuery(QStringLiteral("delete from Links where LinksCode = ?"), {code});
}

QStringList operatorNames(const QString &code)
{
    const QVariant v = listValue(QStringLiteral("select LinksOperator from Links where LinksCode = ?"), {code});
    // A code that is not listed gives a null value, which splits into a list holding one empty
    // string.
    return v.toString().split(QLatin1Char(','));
}

void setOperatorNames(const QString &code, const QStringList &names)
{
    listQuery(QStringLiteral("update Links set LinksOperator = ? where LinksCode = ?"), {names.join(QLatin1Char(',')), code});
}

// Checks the typed text against the stored hash, not a stored plain password.
bool checkLinkPassword(const LinkRow &row, const QString &typed) { return CheckPassword(typed, row.LinksSetPassWord); }

} // namespace links

// ---------------------------------------------------------------- Apps

QString AppsRow::appTitle() const
{
    // Example: SoftName "A", SoftSuffix "B", Version "1", EmitDate "D" give "A(B) v1(D)".
    return SoftName + QLatin1Char('(') + SoftSuffix + QLatin1Char(')') + QStringLiteral(" v") + Version + QLatin1Char('(')
         + EmitDate + QLatin1Char(')');
}

namespace apps {

// Only the first Apps row is read. Every field keeps its default when the table is empty.
AppsRow read()
{
    AppsRow r;
    QSqlQuery q = listQuery(QStringLiteral("select * from Apps") + dialect::limit(1), {});
    if (NextRow(q)) {
        r.SoftName = field(q, "SoftName").toString();
        r.SoftSuffix = field(q, "SoftSuffix").toString();
        r.Version = field(q, "Version").toString();
        r.EmitDate = field(q, "EmitDate").toString();
        r.DBVersion = field(q, "DBVersion").toDouble();
        r.LastUser = field(q, "LastUser").toString();
        r.LastLinks = field(q, "LastLinks").toString();
    }
    return r;
}

void setLastUser(const QString &name)
{
    // Has no where clause, so every Apps row is updated.
    listQuery(QStringLiteral("update Apps set LastUser = ?"), {name});
}

void setLastLinks(const QString &code)
{
    listQuery(QStringLiteral("update Apps set LastLinks = ?"), {code});
}

void write(const AppsRow &row)
{
    // Leaves LastUser and LastLinks as stored.
    listQuery(QStringLiteral("update Apps set SoftName = ?, SoftSuffix = ?, Version = ?, EmitDate = ?, DBVersion = ?"),
              {row.SoftName, row.SoftSuffix, row.Version, row.EmitDate, row.DBVersion});
}

void setPicture(const QString &imgsColumn, const QByteArray &image)
{
    // The column name goes into the SQL text, so only these three names are accepted.
    static const QStringList columns{QStringLiteral("ImgsLogo"), QStringLiteral("ImgsLogin"), QStringLiteral("ImgsAboutUs")};
    if (!columns.contains(imgsColumn))
        throw Error(QStringLiteral("没有图片字段 %1").arg(imgsColumn));
    // Inserts a first row when Imgs is empty. Otherwise it updates the row with the lowest ImgsID,
    // the same row LoadAppImage reads.
    if (QueryValue(QStringLiteral("select count(*) from Imgs"), {}, DataFolder::listDb()).toInt() == 0)
        listQuery(QStringLiteral("insert into Imgs (%1) values (?)").arg(imgsColumn), {image});
    else
        listQuery(QStringLiteral("update Imgs set %1 = ? where ImgsID = (select min(ImgsID) from Imgs)").arg(imgsColumn), {image});
}

} // namespace apps

// ---------------------------------------------------------------- Skins

namespace skins {

QList<SkinRow> all()
{
    QList<SkinRow> out;
    // Skins are listed by mniName.
    QSqlQuery q = listQuery(QStringLiteral("select * from Skins order by mniName"), {});
    while (NextRow(q)) {
        SkinRow s;
        s.mniName = field(q, "mniName").toString();
        s.SkinCaption = field(q, "SkinCaption").toString();
        s.SkinName = field(q, "SkinName").toString();
        s.SkinSelected = field(q, "SkinSelected").toInt();
        out << s;
    }
    return out;
}

QString GetSelectedSkin()
{
    // The chosen skin is the one marked 0. When several are marked, the first by mniName wins, and
    // an empty string comes back when none is.
    return listValue(QStringLiteral("select SkinName from Skins where SkinSelected = 0 order by mniName") + dialect::limit(1), {})
        .toString();
}

// Both updates run in one transaction, so every skin with that caption is marked 0 and every other
// skin -1. An unknown caption leaves all of them at -1.
void select(const QString &caption)
{
    QSqlDatabase db = DataFolder::listDb();
    Transaction tx(db);
    Query(QStringLiteral("update Skins set SkinSelected = 0 where SkinCaption = ?"), {caption}, db);
    Query(QStringLiteral("update Skins set SkinSelected = -1 where SkinCaption <> ?"), {caption}, db);
    tx.commit();
}

} // namespace skins

QString DeliveredFolder() { return DeliveredFolder(QCoreApplication::applicationDirPath()); }

QString DeliveredFolder(const QString &programDir)
{
    // The candidates are tried in order and the first one holding the help file wins. The path is
    // cleaned, so /opt/q/bin/../share/quovix becomes /opt/q/share/quovix.
    const QString candidates[] = {programDir + QStringLiteral("/../share/quovix"), programDir + QStringLiteral("/../../share/quovix"),
                                  QStringLiteral("/usr/share/quovix")};
    // The help marks a complete folder, not some other program's share/quovix.
    for (const QString &dir : candidates)
        if (QFileInfo(dir + QStringLiteral("/help/quovix-help.html")).isFile())
            return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    return {};
}

QImage LoadAppImage(const QString &imgsColumn, const QString &file)
{
    QImage img;
    // A file that is given and loads wins. Otherwise the picture comes from the database.
    if (!file.isEmpty() && img.load(file))
        return img;
    // The column name is passed through dialect::identifier before it goes into the SQL text.
    const QString col = dialect::identifier(imgsColumn);
    const QVariant v = QueryValue(QStringLiteral("select %1 from Imgs order by ImgsID").arg(col) + dialect::limit(1), {},
                                  DataFolder::listDb());
    // Gives a null image when Imgs has no row or the stored bytes do not decode.
    img.loadFromData(v.toByteArray());
    return img;
}

} // namespace qx

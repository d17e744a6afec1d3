#pragma once
#include "Database.h"

#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace qx {

// The one folder holding everything the program writes: the account-set
// list database, Database/ with the SQLite working files, Images/, Backup/.
class DataFolder {
public:
    // Chosen by --data-dir; the platform's per-user data folder otherwise.
    static void setPath(const QString &path);
    static QString path();
    static QString databaseDir();
    static QString imagesDir();
    static QString backupDir();
    static QString listDbFile();
    static QString keyFile();

    // First start: creates the folders, the list database with its Apps and
    // Skins rows and, when `defaultSet` and no account set is listed yet,
    // the account set "001" with a new SQLite working file holding the
    // delivered data.
    static void ensure(bool defaultSet = true);

    // The list database connection (opened on first use).
    static QSqlDatabase listDb();
    static void closeListDb();
};

inline constexpr const char *kLinksModeSqlite = "SQLite";
inline constexpr const char *kLinksModePostgres = "PostgreSQL";
// Captions of the two modes in the account-set editor.
inline constexpr const char16_t *kLinksModeSqliteCaption = u"SQLite 数据库文件（单机）";
inline constexpr const char16_t *kLinksModePostgresCaption = u"PostgreSQL 数据库服务器（联机）";

// One row of Links.
struct LinkRow {
    QString LinksCode;
    QString LinksName;
    QString LinksSetPassWord; // hashed
    QString LinksMode;
    QString LinksServer;
    QString LinksDB;
    QString LinksUser;
    QString LinksPassWord; // sealed
    QString LinksOperator;

    // 1 SQLite, 2 PostgreSQL, 0 for any other mode text.
    int dbMode() const;
    // Connection values; the sealed server password is opened here.
    ConnectionParams connection() const;
};

namespace links {
QList<LinkRow> all();
std::optional<LinkRow> find(const QString &code);
// Refuses an empty code, and control characters or invalid text in the
// code and name (qx::Error).
void checkNames(const LinkRow &row);
// Inserts or updates by LinksCode. `plainPassword`/`plainLinkPassword`
// given: stored sealed / hashed; null strings keep what is stored.
void save(LinkRow row, const QString &plainPassword = QString(), const QString &plainLinkPassword = QString());
void remove(const QString &code);
// The cached operator names, split at ",".
QStringList operatorNames(const QString &code);
void setOperatorNames(const QString &code, const QStringList &names);
// True when the typed text is the account set's link password.
bool checkLinkPassword(const LinkRow &row, const QString &typed);
} // namespace links

// The Apps row.
struct AppsRow {
    QString SoftName, SoftSuffix, Version, EmitDate, LastUser;
    QString LastLinks; // the account set of the last login
    double DBVersion = 0;
    QString appTitle() const;
};

namespace apps {
AppsRow read();
void setLastUser(const QString &name);
void setLastLinks(const QString &code);
// Writes name, suffix, version, date and data version (LastUser kept).
void write(const AppsRow &row);
// Replaces a picture of the first Imgs row (ImgsLogo, ImgsLogin, ImgsAboutUs).
void setPicture(const QString &imgsColumn, const QByteArray &image);
} // namespace apps

// Visual styles offered at login.
struct SkinRow {
    QString mniName, SkinCaption, SkinName;
    int SkinSelected = -1;
};

namespace skins {
QList<SkinRow> all();
QString GetSelectedSkin();
void select(const QString &caption);
} // namespace skins

// The read-only folder of files delivered with the program (help, report
// templates): share/quovix beside an installed program under any prefix,
// the build tree's share/quovix (programs sit in build/src/NAME), then
// /usr/share/quovix. Empty when none of them holds the help.
QString DeliveredFolder();
// The same, searched from the given program folder.
QString DeliveredFolder(const QString &programDir);

// A program picture: the file first, then the first row of Imgs.
QImage LoadAppImage(const QString &imgsColumn, const QString &file);

} // namespace qx

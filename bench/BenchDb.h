#pragma once
// Account sets for benchmarks: a throw-away PostgreSQL database on the
// server QUOVIX_BENCH_PG names ("host=… port=… user=…"), dropped after.
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Session.h"
#include "core/Database.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <QUuid>
#include <functional>

// Creates and opens the account set and works in it as Admin.
inline void openBenchAccountSet(const qx::ConnectionParams &params)
{
    qx::accountset::create(params);
    qx::accountset::open(params);
    qx::session().CurrentOperatorCode = QStringLiteral("0001");
    qx::session().CurrentOperatorName = QStringLiteral("Admin");
    qx::session().CurrentRoleCode = QStringLiteral("R001");
}

// A statement giving the numbers 1…n as column i.
inline QString benchSeries(qx::Backend b, int n)
{
    return b == qx::Backend::Postgres
               ? QStringLiteral("select i from generate_series(1, %1) as s(i)").arg(n)
               : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s where i < %1) select i from s").arg(n);
}

// `n` goods written by one statement in category 0101: codes 0k0000001…,
// names "商品i号", specs "DN(i % 300)", models "M-(i % 977)".
inline void insertBenchGoods(qx::Backend b, int n)
{
    using namespace qx;
    const QString rows = benchSeries(b, n);
    const QString code = b == Backend::Postgres ? QStringLiteral("'0' || (i % 5 + 1) || lpad(i::text, 7, '0')")
                                                : QStringLiteral("'0' || (i % 5 + 1) || printf('%07d', i)");
    const QString num = b == Backend::Postgres ? QStringLiteral("i::text") : QStringLiteral("i");
    Transaction t;
    Query(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits) "
                         "select %1, '商品' || %2 || '号', '0101', 'DN' || (i % 300), 'M-' || (i % 977), '件' from (%3) r")
              .arg(code, num, rows));
    t.commit();
}

inline void onBenchPostgres(const std::function<void(const qx::ConnectionParams &)> &measure)
{
    using namespace qx;
    const QString server = qEnvironmentVariable("QUOVIX_BENCH_PG");
    if (server.isEmpty())
        return;
    ConnectionParams pg;
    pg.backend = Backend::Postgres;
    pg.host = QStringLiteral("127.0.0.1");
    pg.user = QStringLiteral("postgres");
    for (const QString &part : server.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString k = part.section(QLatin1Char('='), 0, 0), v = part.section(QLatin1Char('='), 1);
        if (k == QLatin1String("host")) pg.host = v;
        else if (k == QLatin1String("port")) pg.port = v.toInt();
        else if (k == QLatin1String("user")) pg.user = v;
        else if (k == QLatin1String("password")) pg.password = v;
    }
    pg.database = QStringLiteral("qxbench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    measure(pg);
    ConnectionParams admin = pg;
    admin.database = QStringLiteral("postgres");
    {
        QSqlDatabase db = Db::open(admin, QStringLiteral("benchDrop"));
        ExecSql(QStringLiteral("drop database if exists \"%1\" with (force)").arg(pg.database), {}, db);
    }
    Db::close(QStringLiteral("benchDrop"));
}

// Runs `measure` on a throw-away SQLite account set and, when
// QUOVIX_BENCH_PG names a server, on a throw-away PostgreSQL database.
inline void onBenchBackends(const std::function<void(const char *backend, const qx::ConnectionParams &)> &measure)
{
    using namespace qx;
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams lite;
    lite.backend = Backend::Sqlite;
    lite.file = dir.filePath(QStringLiteral("bench.db"));
    measure("sqlite", lite);
    onBenchPostgres([&](const ConnectionParams &pg) { measure("postgres", pg); });
    DataFolder::closeListDb();
}

// The key an executed insert generated (PostgreSQL: its "returning" row).
inline QVariant insertedKey(QSqlQuery &q, bool pg)
{
    if (!pg)
        return q.lastInsertId();
    q.next();
    return q.value(0);
}

#pragma once
// Account sets for benchmarks: a throw-away PostgreSQL database on the
// server QUOVIX_BENCH_PG names ("host=… port=… user=…"), dropped after.
#include "core/Database.h"

#include <QUuid>
#include <functional>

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

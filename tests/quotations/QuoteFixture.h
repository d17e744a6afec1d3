/*
 * Builds the ground of the quote tests: master data and quotes inserted straight into the tables,
 * a Scratch that each test starts and stops around itself, and a window wrapper. Scratch::start
 * makes the database, the message recorder, the admin login and the business time before seedFirm
 * runs; insertQuote and insertPact then write quotes for seedFirm's client C001 and its goods.
 * Stop clears the dialog runner before dropping the recorder and the database.
 */
#pragma once
// A small firm's data for the quote tests: clients, a supplier, goods with
// price limits, and quotes written straight into the tables.
#include "../masterdata/Fixture.h"

#include "core/Database.h"
#include "core/Session.h"
#include "quotations/QuoteFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"

#include <QAction>

namespace qtest {

// Brace-initialised in this order: goods code, cost price, price, quantity.
struct Component {
    QString goods;
    double inPrice, price, number;
};
// Goods code, price and quantity, then the item's components, empty by default.
struct Item {
    QString goods;
    double price, number;
    QList<Component> components = {};
};

// Removes any existing row for the user and code first, so the right is stored once; held writes
// Authoritied 2, otherwise 1.
inline void setRight(const QString &code, bool held, const QString &user = QStringLiteral("0001"))
{
    qx::Query(QStringLiteral("delete from DicAuthoritys where UserCode = ? and AuthorityCode = ?"), {user, code});
    qx::InsertRow(QStringLiteral("DicAuthoritys"), {{"UserCode", user}, {"AuthorityID", code}, {"Authoritied", held ? 2 : 1},
                                                    {"AuthorityCode", code}, {"AuthorityName", code}});
}

inline void seedFirm()
{
    using qx::InsertRow;
    // Clients and the supplier share TClient and are told apart by ClientFlag.
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"},
                                           {"ClientSalesman", "Admin"}, {"ClientTel", "021-5555 0101"}, {"ClientContact", "王经理"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C002"}, {"ClientName", "华南电气工程公司"}, {"ClientFlag", "客户"},
                                           {"ClientSalesman", "张三"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "S001"}, {"ClientName", "宁波精工五金制造厂"}, {"ClientFlag", "供应商"}});
    struct G {
        const char *code, *name;
        double ql, qd, qh, in;
    };
    // Per goods: lowest, default and highest quote price, then cost price. G02's highest of 0
    // makes any positive price too high once price protection is on.
    for (const G &g : {G{"G01", "防爆配电箱", 100, 120, 150, 80}, G{"G02", "断路器 63A", 10, 12, 0, 7.5},
                       G{"G03", "铜排 30×4", 5, 6, 8, 4.25}, G{"G04", "接线端子", 0, 0.5, 1, 0.2}})
        InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", g.code}, {"GoodsName", g.name}, {"GoodsQLPrice", g.ql}, {"GoodsQDPrice", g.qd},
                                              {"GoodsQHPrice", g.qh}, {"GoodsInPrice", g.in}, {"GoodsUnits", "台"}});
}

// A stored quote with its lines; returns the item lines' keys.
inline QList<qint64> insertQuote(const QString &code, const QList<Item> &items, const QString &maker = QStringLiteral("Admin"),
                                 const QString &date = QStringLiteral("2026-12-01"))
{
    using qx::InsertRow;
    InsertRow(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", code}, {"QuoType", "常规"}, {"BillClientCode", "C001"},
                                        {"QuoDate", QDate::fromString(date, Qt::ISODate)}, {"QuoMaker", maker}, {"QuoDiscount", 1.0}});
    QList<qint64> keys;
    // Items are numbered 1..n at ItemID 0; each item's components restart at 1 and point at the
    // item's key through ItemID.
    int pos = 0;
    for (const Item &it : items) {
        const qint64 id = InsertRow(QStringLiteral("TQuos"), {{"QuosACode", code}, {"ItemID", 0}, {"QuosShowID", ++pos},
                                                              {"BillGoodsCode", it.goods}, {"QuosPrice", it.price}, {"QuosNumber", it.number},
                                                              {"QuosDiscount", 1.0}});
        keys << id;
        int cpos = 0;
        for (const Component &c : it.components)
            InsertRow(QStringLiteral("TQuos"), {{"QuosACode", code}, {"ItemID", id}, {"QuosShowID", ++cpos}, {"BillGoodsCode", c.goods},
                                                {"QuosInPrice", c.inPrice}, {"QuosPrice", c.price}, {"QuosNumber", c.number},
                                                {"QuosDiscount", 1.0}});
    }
    return keys;
}

// A stored contract: a quote's rows under the contract flag.
inline QList<qint64> insertPact(const QString &code, const QList<Item> &items, const QString &maker = QStringLiteral("Admin"),
                                const QString &date = QStringLiteral("2026-12-01"))
{
    const QList<qint64> keys = insertQuote(code, items, maker, date);
    // A contract is the same rows with flag 合同 and type 购销.
    qx::Query(QStringLiteral("update TQuo set QuoFlag = ?, QuoType = ? where QuoACode = ?"), {QStringLiteral("合同"), QStringLiteral("购销"), code});
    return keys;
}

inline double num(const QString &sql, const QVariantList &params = {}) { return qx::QueryValue(sql, params).toDouble(); }

// What every quote test starts from: a fresh account set with the firm's
// data, the administrator logged in on the business day, boxes recorded.
struct Scratch {
    std::unique_ptr<qxtest::ScratchDb> db;
    std::unique_ptr<mdtest::Messages> said;
    void start()
    {
        db = std::make_unique<qxtest::ScratchDb>();
        said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        // The business time is fixed, so date-dependent behaviour does not follow the clock.
        qx::session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    void stop()
    {
        // Cleared first, so no runner capturing a finished test's locals survives into the next
        // test.
        qx::ui::SetDialogRunner(nullptr);
        said.reset();
        db.reset();
    }
    QString last() const { return said->last(); }
};

// The quote window as a salesperson has it inside the main window on a
// 1366×768 screen.
struct QuoteWindow {
    qx::quotations::TfrmQuote w;
    QuoteWindow()
    {
        w.resize(1366, 640);
        w.show();
    }
};

inline void trigger(QWidget *w, const char *action)
{
    auto *a = w->findChild<QAction *>(QLatin1String(action));
    // On a missing action the test fails, but QVERIFY2 returns only from trigger, and the caller
    // keeps running.
    QVERIFY2(a, action);
    a->trigger();
}

} // namespace qtest

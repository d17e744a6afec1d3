/*
 * Builds the report datasets each print menu offers, as SQL on the working database. Three helpers
 * fill a DatasetDefinition: header sets carry a number column and no master, while detail sets
 * name the dataset whose current row drives them and list the master fields whose values fill the
 * "?" marks in order. DatasetDefinitions picks the sets by PrintID, and an unlisted ID gives an
 * empty list. AllDatasetNames and WindowDatasetName are both derived by calling
 * DatasetDefinitions.
 */
#include "ReportDefinitions.h"

namespace qx {

// Goods columns shown beside a line; item lines also show the category.
QString DocumentLinesSql(bool items)
{
    // Every goods column comes through a left join, so a line whose goods code has no TGoods row
    // still shows, with these columns null.
    const QString goods = QStringLiteral(
        "g.GoodsName, g.GoodsType, g.GoodsSpec, g.GoodsModel, g.GoodsUnits, g.GoodsBarcode, g.GoodsClientCode, "
        "g.GoodsSupplier, g.GoodsProduct, g.GoodsMemo, g.GRichView, g.GoodsInPrice");
    // Item lines are the top-level lines, those with ItemID 0. They take one value, the document
    // number. The category join is limited to one type group, so the same type code under another
    // group is not picked up.
    if (items)
        return QStringLiteral("select TQuos.*, %1, t.TypeName from TQuos left join TGoods g on g.GoodsCode = TQuos.BillGoodsCode "
                              "left join DicType t on t.TypeCode = g.GoodsType and t.TypeGroup = '商品' "
                              "where TQuos.QuosACode = ? and TQuos.ItemID = 0 order by TQuos.QuosShowID, TQuos.QuosItemID")
            .arg(goods);
    return QStringLiteral("select TQuos.*, %1 from TQuos left join TGoods g on g.GoodsCode = TQuos.BillGoodsCode "
                          "where TQuos.ItemID = ? and TQuos.QuosACode = ? order by TQuos.QuosShowID, TQuos.QuosItemID")
        .arg(goods);
}

namespace {

// A header set: no master, no master fields, and the column a document is selected by.
DatasetDefinition list(const char16_t *name, const QString &sql, const QString &number)
{
    return {QString::fromUtf16(name), sql, QString(), {}, number};
}

// A detail set: `master` names the dataset it follows, and `fields` must match the statement's "?"
// marks in count and order. It has no number column.
DatasetDefinition lines(const char16_t *name, const QString &sql, const char16_t *master, const QStringList &fields)
{
    return {QString::fromUtf16(name), sql, QString::fromUtf16(master), fields, QString()};
}

// Quote and contract windows share their shape; only the kind and names differ.
QList<DatasetDefinition> documentSets(bool contract)
{
    // The flag is a fixed literal, so putting it into the SQL text with arg() adds no outside
    // input.
    const QString flag = contract ? QStringLiteral("合同") : QStringLiteral("报价单");
    const char16_t *head = contract ? u"合同列表" : u"报价列表";
    const char16_t *items = contract ? u"合同项目" : u"报价项目";
    const char16_t *parts = contract ? u"合同项目构件" : u"报价项目构件";
    // These form a three-level chain. The header row's QuoACode selects its item lines, and the
    // current item line's QuosItemID and QuosACode select that item's components.
    QList<DatasetDefinition> l{
        list(head,
             QStringLiteral("select TQuo.*, TClient.* from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode "
                            "where TQuo.QuoFlag = '%1'")
                 .arg(flag),
             QStringLiteral("TQuo.QuoACode")),
        // The lines as the window shows them, goods columns beside.
        lines(items, DocumentLinesSql(true), head, {QStringLiteral("QuoACode")}),
        lines(parts, DocumentLinesSql(false), items, {QStringLiteral("QuosItemID"), QStringLiteral("QuosACode")}),
    };
    // Contracts add payment and warning details, both driven by the header's QuoACode. Quotes
    // instead add item parameters, driven by the current item line: QuosACode fills the first "?"
    // and QuosItemID the second.
    if (contract) {
        l << lines(u"合同收付款列表", QStringLiteral("select * from TPactPAndRs where QuoACode = ? order by PprDate, PprID"), head,
                   {QStringLiteral("QuoACode")})
          << lines(u"预警明细表", QStringLiteral("select * from TPactWarning where QuoACode = ? order by PwBDate, PwID"), head,
                   {QStringLiteral("QuoACode")});
    } else {
        l << lines(u"项目参数", QStringLiteral("select * from TPlusCharge where QuosACode = ? and ItemID = ?"), items,
                   {QStringLiteral("QuosACode"), QStringLiteral("QuosItemID")});
    }
    return l;
}

// One flat set with each line joined to its header. It is selected by the header number, so a
// search result can be printed per document.
QList<DatasetDefinition> searchLines(bool contract, const char16_t *name)
{
    return {list(name,
                 QStringLiteral("select TQuo.*, TQuos.* from TQuos join TQuo on TQuo.QuoACode = TQuos.QuosACode "
                                "where TQuo.QuoFlag = '%1' order by TQuo.QuoACode, TQuos.QuosShowID, TQuos.QuosItemID")
                     .arg(contract ? QStringLiteral("合同") : QStringLiteral("报价单")),
                 QStringLiteral("TQuo.QuoACode"))};
}

// An empty `order` leaves the rows in the database's own order. Case 12 passes empty number and
// order, giving a plain "select * from TLabel".
DatasetDefinition table(const char16_t *name, const QString &table, const QString &number, const QString &order)
{
    return list(name, QStringLiteral("select * from %1").arg(table) + (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order),
                number);
}

} // namespace

// Several IDs share a result: 5 and 6 give the quote sets, and 17, 18 and 21 give the contract
// sets. 22 is 11 plus a query-result set. Any other ID, such as 23, gives an empty list.
QList<DatasetDefinition> DatasetDefinitions(int PrintID)
{
    switch (PrintID) {
    case 0: return {table(u"商品明细表", QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsCode"))};
    case 1: return {table(u"用车登记表", QStringLiteral("TPrivateCar"), QStringLiteral("PCarCode"), QStringLiteral("PCarCode"))};
    case 2:
        return {table(u"货物寄送单明细表", QStringLiteral("TSend"), QStringLiteral("SendCode"), QStringLiteral("SendCode")),
                table(u"货物寄送查询结果", QStringLiteral("TSend"), QStringLiteral("SendCode"), QStringLiteral("SendCode"))};
    case 3:
        return {list(u"客户明细表", QStringLiteral("select * from TClient where ClientFlag = '客户' order by ClientCode"),
                     QStringLiteral("ClientCode"))};
    case 4:
        return {list(u"供应商明细表", QStringLiteral("select * from TClient where ClientFlag = '供应商' order by ClientCode"),
                     QStringLiteral("ClientCode"))};
    case 5:
    case 6: return documentSets(false);
    case 7:
        return searchLines(false, u"报价查询结果")
               << list(u"合同查询结果", QStringLiteral("select * from TQuo where QuoFlag = '报价单' order by QuoACode"), QStringLiteral("QuoACode"));
    case 8: return {table(u"联络函", QStringLiteral("TContactLetter"), QStringLiteral("CLCode"), QStringLiteral("CLCode"))};
    case 9:
        return {table(u"票据列表", QStringLiteral("TCheck"), QStringLiteral("PjACode"), QStringLiteral("PjACode")),
                table(u"货物寄送查询结果", QStringLiteral("TCheck"), QStringLiteral("PjACode"), QStringLiteral("PjACode"))};
    case 10:
        return {table(u"发票签收列表", QStringLiteral("TSignInvoice"), QStringLiteral("SiCode"), QStringLiteral("SiCode")),
                lines(u"发票签收明细表", QStringLiteral("select * from TSignInvoices where SiCode = ? order by SisID"), u"发票签收列表",
                      {QStringLiteral("SiCode")})};
    case 11:
    case 22: {
        QList<DatasetDefinition> l{table(u"收支登记列表", QStringLiteral("TPayAndRec"), QStringLiteral("PrCode"), QStringLiteral("PrCode")),
                                   lines(u"收支登记明细表", QStringLiteral("select * from TPayAndRecs where PrCode = ? order by PrsID"),
                                         u"收支登记列表", {QStringLiteral("PrCode")})};
        if (PrintID == 22)
            l << table(u"收支查询结果", QStringLiteral("TPayAndRec"), QStringLiteral("PrCode"), QStringLiteral("PrCode"));
        return l;
    }
    case 12: return {table(u"标签列表", QStringLiteral("TLabel"), QString(), QString())};
    case 13: return {table(u"工卡列表", QStringLiteral("TEAD"), QStringLiteral("EadCardID"), QStringLiteral("EadCardID"))};
    case 14: return {table(u"请假登记表", QStringLiteral("TLeave"), QStringLiteral("LCode"), QStringLiteral("LCode"))};
    case 15: return {table(u"出差申请列表", QStringLiteral("TTravel"), QStringLiteral("TCode"), QStringLiteral("TCode"))};
    case 16:
        return {table(u"物料申购列表", QStringLiteral("TStockList"), QStringLiteral("SlCode"), QStringLiteral("SlCode")),
                lines(u"物料申购明细表", QStringLiteral("select * from TStockLists where SlCode = ? order by SlsID"), u"物料申购列表",
                      {QStringLiteral("SlCode")})};
    case 17:
    case 18:
    case 21: return documentSets(true);
    case 19: return searchLines(true, u"合同查询结果");
    case 20:
        return {table(u"样品需求列表", QStringLiteral("TSample"), QStringLiteral("SpCode"), QStringLiteral("SpCode")),
                table(u"样品需求查询结果", QStringLiteral("TSample"), QStringLiteral("SpCode"), QStringLiteral("SpCode"))};
    case 24:
        return {table(u"单据核销列表", QStringLiteral("TWriteOffsBill"), QStringLiteral("WobACode"), QStringLiteral("WobACode")),
                table(u"单据核销明细表", QStringLiteral("TWriteOffsBill"), QStringLiteral("WobACode"), QStringLiteral("WobACode"))};
    default: return {};
    }
}

// The two fixed names that start the list come from no PrintID. The walk then keeps the first-seen
// order and adds a name only once. For example, the shared query-result name in cases 2 and 9
// appears a single time.
QStringList AllDatasetNames()
{
    QStringList n{QStringLiteral("企业资料"), QStringLiteral("操作员资料")};
    // The bound 24 is the highest case in DatasetDefinitions; sets under a higher ID would not be
    // listed.
    for (int id = 0; id <= 24; ++id)
        for (const DatasetDefinition &d : DatasetDefinitions(id))
            if (!n.contains(d.name))
                n << d.name;
    return n;
}

QString WindowDatasetName(int PrintID)
{
    const QList<DatasetDefinition> defs = DatasetDefinitions(PrintID);
    // Every non-empty case starts with a header set (list, table or searchLines), so this is the
    // window's own list.
    return defs.isEmpty() ? QString() : defs.first().name;
}

} // namespace qx

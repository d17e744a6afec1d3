#pragma once
#include <QLabel>
#include <QPointer>

namespace qx {
class DataSet;
}

namespace qx::ui {

// "记录总数：" + n + " 条"
QString RecordCountText(int n);

// The record count line of a window ("lblRecNo"): follows the rows of its
// data set (open, close, append, delete, filter, further batches), so the
// window never updates it by hand. A closed set counts 0.
class RecordCountLabel : public QLabel {
    Q_OBJECT
public:
    explicit RecordCountLabel(QWidget *parent = nullptr);
    explicit RecordCountLabel(DataSet *data, QWidget *parent = nullptr);

    void setDataSet(DataSet *data);
    DataSet *dataSet() const { return m_data; }
    void refresh();

private:
    QPointer<DataSet> m_data;
};

} // namespace qx::ui

#pragma once
#include "reports/ReportEngine.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QComboBox;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace qx {

// The preview of a prepared report: page navigation, zoom, printing
// through the system dialog, saving as PDF and finding text.
class TfrmReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReportPreview(QWidget *parent = nullptr);

    void setReport(PreparedReport report);
    const PreparedReport &report() const { return m_report; }
    // Shows a message instead of pages (a template that cannot run).
    void showError(const QString &message);

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // 1.0 = actual size on screen
    // Finds the next object containing the text, from the current match
    // on; goes to its page and marks it. False when there is none.
    bool findNext(const QString &text);
    void savePdf(const QString &file); // throws qx::Error
    void print();                      // system print dialog

protected:
    void keyPressEvent(QKeyEvent *e) override; // Esc closes the preview window
    void showEvent(QShowEvent *e) override;

private:
    void render();
    void updateControls();

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_foundPage = -1, m_foundObject = -1;
    QString m_error;
    QScrollArea *m_scroll;
    QLabel *m_canvas;
    QSpinBox *m_pageBox;
    QLabel *m_pageCount;
    QComboBox *m_zoomBox;
    QLineEdit *m_find;
    QToolButton *m_close;
};

} // namespace qx

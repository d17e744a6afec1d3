#pragma once
#include "reports/ReportTemplate.h"

#include <QMainWindow>

class QGraphicsScene;
class QGraphicsView;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

namespace qx {

class TfrmReportPreview;

// The report designer: bands and objects drawn on the page, objects added,
// moved and resized with the mouse, a property panel, the datasets' fields
// to drag into bands, undo/redo, files, and a live preview page.
class TfrmRPDesigner : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmRPDesigner(QWidget *parent = nullptr);

    const ReportTemplate &reportTemplate() const { return m_doc; }
    void setReportTemplate(const ReportTemplate &t); // starts a new history
    QString fileName() const { return m_file; }
    bool isModified() const { return m_modified; }

    // Editing, each one undoable. Band and object are indexes into the template.
    void addBand(BandType type);
    int addObject(ReportObject::Kind kind, int band, QPointF topLeftMm, const QString &text = QString());
    void moveObject(int band, int object, const QRectF &geometryMm);
    void deleteSelected();
    void select(int band, int object = -1); // object -1: the band itself
    // Sets a property of the selection: name and value as the panel shows
    // them ("粗体", "是") or as the template file writes them ("bold",
    // "true"); false when the value is refused.
    bool setSelectedProperty(const QString &name, const QString &value);
    QTableWidget *propertyTable() const { return m_props; }
    void undo();
    void redo();
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }

    bool openFile(const QString &file); // shows the error; false on failure
    bool saveFile(const QString &file);
    void refreshPreview(); // the "报表预览" page

    QGraphicsScene *scene() const { return m_scene; }
    TfrmReportPreview *preview() const { return m_preview; }
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    static constexpr double kScale = 3.0; // scene pixels per mm
    static constexpr double kCaption = 5.0; // mm above each band for its name
    double bandTop(int band) const;        // scene y of a band's area, in mm
    int bandAt(double yMm) const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void change(const std::function<void()> &edit);
    void rebuild();
    void showProperties();
    void fillFields();
    bool askSave();
    void newReport();

    ReportTemplate m_doc;
    QString m_file;
    bool m_modified = false;
    QList<QByteArray> m_undo, m_redo;
    int m_band = -1, m_object = -1;
    bool m_filling = false;

    QTabWidget *m_pages;
    QGraphicsScene *m_scene;
    QGraphicsView *m_view;
    QTableWidget *m_props;
    QTreeWidget *m_fields;
    TfrmReportPreview *m_preview;
};

} // namespace qx

#pragma once

// A device's status reply as a tree; Save accepts the dialog, Close rejects it.

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class JSONViewDlg;
}
class JsonTreeModel;

class JSONViewDlg : public QDialog {
    Q_OBJECT
public:
    explicit JSONViewDlg(const QByteArray& reply, QWidget* parent = nullptr);
    ~JSONViewDlg() override;

private:
    std::unique_ptr<Ui::JSONViewDlg> ui;
    JsonTreeModel* m_model;
};

/*
 * Shows a reply's bytes as an expanded two-column JSON tree in a dialog that owns its model.
 */
#include "JSONViewDlg.h"

#include "JsonTreeModel.h"
#include "ui_JSONViewDlg.h"

JSONViewDlg::JSONViewDlg(const QByteArray& reply, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::JSONViewDlg>()), m_model(new JsonTreeModel(this))
{
    ui->setupUi(this);
    // Removes the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A reply that is no JSON leaves the tree empty, but the dialog still opens.
    m_model->loadJson(reply);
    ui->treeView->setModel(m_model);
    ui->treeView->expandAll();
    ui->treeView->resizeColumnToContents(0);
}

JSONViewDlg::~JSONViewDlg() = default;

#pragma once

// A read-only tree of a JSON document: column 0 the key (or the position in
// an array), column 1 the value of a scalar. Objects and arrays are rows with
// their members as children.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QJsonValue>

#include <memory>
#include <vector>

class JsonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit JsonTreeModel(QObject* parent = nullptr);
    ~JsonTreeModel() override;

    // False, with an empty tree, when the bytes are no JSON document.
    bool loadJson(const QByteArray& json);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        QString key;
        QString value;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };
    static void Fill(Node& node, const QJsonValue& value);
    Node* NodeOf(const QModelIndex& index) const;

    std::unique_ptr<Node> m_root;
};

/*
 * Builds a tree of Nodes from a parsed JSON document and serves it to Qt views. Each index carries
 * a pointer to its Node, and an invalid index stands for the hidden root. Both columns of a row
 * point at the same Node. Each Node stores its parent and its own row, so parent() can build an
 * index without searching. Every load replaces the whole tree inside a model reset.
 */
#include "JsonTreeModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

JsonTreeModel::JsonTreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}

JsonTreeModel::~JsonTreeModel() = default;

void JsonTreeModel::Fill(Node& node, const QJsonValue& value)
{
    // A child's row is the parent's child count before the push, so it equals its position. Nodes
    // live behind unique_ptr, so the parent pointers stay valid when a children vector
    // reallocates.
    auto add = [&node](const QString& key, const QJsonValue& child) {
        auto n = std::make_unique<Node>();
        n->key = key;
        n->parent = &node;
        n->row = static_cast<int>(node.children.size());
        Fill(*n, child);
        node.children.push_back(std::move(n));
    };
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Members come in QJsonObject's key order, which is sorted by key rather than the reply's
        // order.
        for (auto it = object.begin(); it != object.end(); ++it)
            add(it.key(), it.value());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // Array elements take their index as key; for example, the third element gets the key "2".
        for (int i = 0; i < array.size(); ++i)
            add(QString::number(i), array.at(i));
    } else if (value.isBool()) {
        node.value = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (value.isDouble()) {
        // Uses 17 significant digits so a double round-trips: 42 shows as "42", but 0.1 shows as
        // "0.10000000000000001".
        node.value = QString::number(value.toDouble(), 'g', 17);
    } else if (value.isString()) {
        node.value = value.toString();
    } else if (value.isNull()) {
        // Objects and arrays keep an empty value, and so does an undefined value, which matches no
        // branch.
        node.value = QStringLiteral("null");
    }
}

bool JsonTreeModel::loadJson(const QByteArray& json)
{
    // The old Nodes are freed at the next line, inside the reset, so views have already dropped
    // every index that points at them.
    beginResetModel();
    m_root = std::make_unique<Node>();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Success needs both no parse error and a non-null document.
    const bool ok = error.error == QJsonParseError::NoError && !doc.isNull();
    if (ok)
        Fill(*m_root, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    endResetModel();
    return ok;
}

JsonTreeModel::Node* JsonTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = NodeOf(parent);
    // Only columns 0 and 1 exist; a row past the parent's children gives an invalid index.
    if (row < 0 || column < 0 || column > 1 || row >= static_cast<int>(p->children.size()))
        return QModelIndex();
    return createIndex(row, column, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const Node* p = NodeOf(child)->parent;
    // Children of the root report an invalid parent. A parent index is always in column 0, built
    // from the stored row.
    if (!p || p == m_root.get())
        return QModelIndex();
    return createIndex(p->row, 0, const_cast<Node*>(p));
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, so the value column never shows an expander.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int JsonTreeModel::columnCount(const QModelIndex&) const { return 2; }

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    // The tooltip repeats the display text, so a long value can be read in full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const Node* n = NodeOf(index);
    return index.column() == 0 ? n->key : n->value;
}

QVariant JsonTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Any section other than 0 is labelled "value".
    return section == 0 ? QStringLiteral("key") : QStringLiteral("value");
}

#pragma once

// A list that says when an internal drag has moved one of its items.

#include <QEvent>
#include <QListWidget>

class CVTXListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit CVTXListWidget(QWidget* parent = nullptr);

signals:
    void dragDropPerformed();
};

// A moved item leaves the list's viewport as a removed child: that is the
// moment the drag is over. Never consumes the event.
class EventFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

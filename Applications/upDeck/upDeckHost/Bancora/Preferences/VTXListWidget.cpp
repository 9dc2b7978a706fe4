/*
 * Installs a filter on the list itself that emits dragDropPerformed whenever one of its children
 * is removed, passing every event on.
 */
#include "VTXListWidget.h"

CVTXListWidget::CVTXListWidget(QWidget* parent) : QListWidget(parent)
{
    installEventFilter(new EventFilter(this));
}

bool EventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildRemoved)
        if (auto* list = qobject_cast<CVTXListWidget*>(watched))
            emit list->dragDropPerformed();
    return false;
}

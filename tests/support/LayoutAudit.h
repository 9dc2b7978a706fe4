#pragma once

// What a clerk sees of a window: every shown control whole, none lying over
// another, every text fitting and no form placeholder left. The program's
// translations are installed as the program installs them.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTranslator>

#include <functional>

namespace LayoutAudit {

inline QString Name(const QWidget* w)
{
    QStringList path;
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget())
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                : at->objectName());
    return path.join(QLatin1Char('/'));
}

// The text a label or button draws on one line, without mnemonics.
inline QString ShownText(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || Qt::mightBeRichText(label->text()))
            return QString();
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (const auto* field = qobject_cast<const QLineEdit*>(w)) {
        // A field that only shows a text (a name) shows it whole; what one types may scroll.
        if (!field->isReadOnly() || field->echoMode() != QLineEdit::Normal)
            return QString();
        return field->text();
    }
    return text.remove(QLatin1Char('&')).split(QLatin1Char('\n')).value(0);
}

// Room for the text inside the widget's drawn frame and padding.
inline int TextRoom(const QWidget* w)
{
    int room = w->contentsRect().width();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        room -= 2 * label->margin() + qMax(0, label->indent());
    else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    else if (qobject_cast<const QLineEdit*>(w))
        room -= 2 * 2 + (w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) > 0 ? 2 : 0);
    else if (const auto* button = qobject_cast<const QPushButton*>(w))
        room -= 2 + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
    return room;
}

// Texts Qt Designer puts into a new widget; a form that still shows one was never finished.
inline bool IsPlaceholder(const QString& text)
{
    static const QStringList placeholders = {
        QStringLiteral("TextLabel"),   QStringLiteral("GroupBox"),    QStringLiteral("PushButton"),
        QStringLiteral("CheckBox"),    QStringLiteral("RadioButton"), QStringLiteral("ToolButton"),
        QStringLiteral("Form"),        QStringLiteral("Dialog"),      QStringLiteral("MainWindow"),
        QStringLiteral("Tab 1"),       QStringLiteral("Tab 2"),       QStringLiteral("Page"),
        QStringLiteral("New Item"),    QStringLiteral("New Column"),  QStringLiteral("New Row")};
    return placeholders.contains(QString(text).remove(QLatin1Char('&')).trimmed());
}

// Cells and headers of a table cut short: the view elides them where its Part wants it.
inline QStringList CellFaults(QTableWidget* table)
{
    QStringList faults;
    const int pad = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QRect shown = table->viewport()->rect();
    if (table->horizontalScrollBar()->isVisible())
        faults << QStringLiteral("%1 scrolls across: its columns need more than its %2 px")
                      .arg(Name(table))
                      .arg(shown.width());
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        const int width = table->columnWidth(c);
        for (int r = 0; r < table->rowCount(); ++r) {
            const QTableWidgetItem* item = table->item(r, c);
            // A text that is also its cell's tool tip may be cut: the tip shows it whole.
            if (table->isRowHidden(r) || !item || item->text().isEmpty() || item->toolTip() == item->text() ||
                !shown.intersects(table->visualItemRect(item)))
                continue;
            const QFontMetrics metrics(item->data(Qt::FontRole).isValid() ? item->font() : table->font());
            int need = metrics.horizontalAdvance(item->text().split(QLatin1Char('\n')).value(0)) + pad;
            if (!item->icon().isNull())
                need += table->iconSize().width() + 4;
            if (need > width)
                faults << QStringLiteral("%1 cell %2,%3 \"%4\" cut: needs %5, has %6")
                              .arg(Name(table))
                              .arg(r)
                              .arg(c)
                              .arg(item->text())
                              .arg(need)
                              .arg(width);
        }
        const QHeaderView* header = table->horizontalHeader();
        if (header->isVisible() && table->horizontalHeaderItem(c)) {
            const QString title = table->horizontalHeaderItem(c)->text();
            const int need = header->fontMetrics().horizontalAdvance(title) + pad;
            if (need > width)
                faults << QStringLiteral("%1 column \"%2\" cut: needs %3, has %4")
                              .arg(Name(table), title)
                              .arg(need)
                              .arg(width);
        }
    }
    return faults;
}

// Every fault of the shown widgets below `top`, one line each naming the object;
// `more` adds the faults of a widget that draws its own texts.
inline QStringList AuditLayout(QWidget* top, const std::function<QStringList(QWidget*)>& more = {})
{
    QStringList faults;
    if (top->isWindow() && IsPlaceholder(top->windowTitle()))
        faults << QStringLiteral("window title \"%1\" is a placeholder").arg(top->windowTitle());
    const QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isWindow() || !w->isVisibleTo(top))
            continue;
        // Qt's own parts of a widget (a menu bar's extension, a scroll area's bars and headers) are its business.
        if (w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            continue;
        // A minimum the form sets stands for the hint, as in Qt's layouts; a text's room is checked below.
        const QSize hint = w->minimumSizeHint();
        // So does a maximum it sets below the hint (a caption column, a small letter).
        const QSize least = QSize(w->minimumWidth() > 0 ? w->minimumWidth() : hint.width(),
                                  w->minimumHeight() > 0 ? w->minimumHeight() : hint.height())
                                .boundedTo(w->maximumSize());
        if (least.isValid() && (w->width() < least.width() || w->height() < least.height()))
            faults << QStringLiteral("%1 squashed: %2x%3 < %4x%5")
                          .arg(Name(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(least.width())
                          .arg(least.height());
        QWidget* parent = w->parentWidget();
        if (parent && !parent->isWindow() && !parent->rect().contains(w->geometry()) &&
            !qobject_cast<QMenuBar*>(parent))
            faults << QStringLiteral("%1 sticks out of %2").arg(Name(w), Name(parent));
        const QString text = ShownText(w);
        if (!text.isEmpty()) {
            const int need = w->fontMetrics().horizontalAdvance(text);
            if (need > TextRoom(w))
                faults << QStringLiteral("%1 text \"%2\" cut: needs %3, has %4")
                              .arg(Name(w), text)
                              .arg(need)
                              .arg(TextRoom(w));
        }
        // A wrapped text needs the height of its lines at the width it got.
        if (const auto* label = qobject_cast<const QLabel*>(w))
            if (label->wordWrap() && !label->text().isEmpty() && label->heightForWidth(w->width()) > w->height())
                faults << QStringLiteral("%1 wrapped text \"%2\" cut: needs %3 px high, has %4")
                              .arg(Name(w), label->text())
                              .arg(label->heightForWidth(w->width()))
                              .arg(w->height());
        QString shown = text;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            shown = label->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            shown = group->title();
            const int need = group->fontMetrics().horizontalAdvance(QString(shown).remove(QLatin1Char('&'))) +
                             (group->isCheckable() ? w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4 : 0);
            if (need > group->width())
                faults << QStringLiteral("%1 title \"%2\" cut: needs %3, has %4")
                              .arg(Name(w), shown)
                              .arg(need)
                              .arg(group->width());
        }
        if (!shown.isEmpty() && IsPlaceholder(shown))
            faults << QStringLiteral("%1 shows the placeholder \"%2\"").arg(Name(w), shown);
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (IsPlaceholder(tabs->tabText(i)))
                    faults << QStringLiteral("%1 tab \"%2\" is a placeholder").arg(Name(w), tabs->tabText(i));
        if (auto* table = qobject_cast<QTableWidget*>(w))
            faults << CellFaults(table);
        if (more)
            faults << more(w);
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* menu : bar->actions())
                if (menu->isVisible() && !bar->rect().contains(bar->actionGeometry(menu)))
                    faults << QStringLiteral("%1 menu \"%2\" folded away").arg(Name(bar), menu->text());
        QList<QWidget*> siblings;
        for (QObject* o : w->children())
            if (auto* child = qobject_cast<QWidget*>(o))
                if (!child->isWindow() && child->isVisibleTo(top))
                    siblings << child;
        for (int i = 0; i < siblings.size(); ++i)
            for (int j = i + 1; j < siblings.size(); ++j)
                if (siblings[i]->geometry().intersects(siblings[j]->geometry()))
                    faults << QStringLiteral("%1 overlaps %2").arg(Name(siblings[i]), Name(siblings[j]));
    }
    return faults;
}

// A window on the smallest screen the court rooms use, title bar and frame
// not counted, lying wholly inside its screen's available area, its frame
// counted (a task bar or a panel takes the rest).
inline QStringList ScreenFaults(const QWidget* window, const QSize& screen = QSize(1366, 768))
{
    QStringList faults;
    if (window->width() > screen.width() || window->height() > screen.height())
        faults << QStringLiteral("window %1x%2 leaves a %3x%4 screen")
                      .arg(window->width())
                      .arg(window->height())
                      .arg(screen.width())
                      .arg(screen.height());
    const QRect frame = window->frameGeometry();
    const QRect area = window->screen() ? window->screen()->availableGeometry() : QRect();
    if (!area.contains(frame))
        faults << QStringLiteral("window at %1,%2 %3x%4 leaves its screen's available %5,%6 %7x%8")
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(area.x())
                      .arg(area.y())
                      .arg(area.width())
                      .arg(area.height());
    return faults;
}

// The program's translation and Qt's own for one of its languages, installed
// before any form is built, as the program's entry installs them.
class CLanguage {
public:
    CLanguage(const char* code, const QString& folder)
    {
        m_loaded = m_program.load(QStringLiteral("NotaviKALX_%1").arg(QLatin1String(code)), folder);
        QCoreApplication::installTranslator(&m_program);
        if (m_qt.load(QLocale(QLatin1String(code)), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_qt);
    }
    ~CLanguage()
    {
        QCoreApplication::removeTranslator(&m_qt);
        QCoreApplication::removeTranslator(&m_program);
    }
    bool Loaded() const { return m_loaded; }

private:
    QTranslator m_program;
    QTranslator m_qt;
    bool m_loaded = false;
};

// Lets the layouts of `w` and its children settle.
inline void Settle(QWidget& w)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        if (w.layout())
            w.layout()->activate();
    }
}

}  // namespace LayoutAudit

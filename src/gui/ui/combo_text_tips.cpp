/*
 * Shows a combo box's full text as a tooltip when its field is too narrow. One event filter, owned
 * by root, serves the boxes found at the time of the call, and measures again at each tooltip
 * request, so changes of text or size count.
 */
#include "ui/combo_text_tips.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

namespace {

class ComboTextTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false leaves the event to the box, so its own tooltip still works.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *box = qobject_cast<QComboBox *>(watched);
        if (!box || !isComboTextCut(box))
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), box->currentText(), box);
        return true;
    }
};

} // namespace

bool isComboTextCut(const QComboBox *box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return false;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = text;
    // The style knows the room left beside the arrow and frame. An 80 px field holds 78 px of
    // text; 79 is cut.
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The styles draw the text one pixel in from each side of the field.
    return box->fontMetrics().horizontalAdvance(text) > field.width() - 2;
}

void showCutComboTexts(QWidget *root)
{
    auto *tips = new ComboTextTips(root);
    for (QComboBox *box : root->findChildren<QComboBox *>())
        box->installEventFilter(tips);
}

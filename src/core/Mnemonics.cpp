/*
 * Gives menu captions keyboard mnemonics that do not clash. GiveMnemonics first collects the
 * lowercased letters that existing '&' marks already use. It then gives each unmarked item a free
 * letter, preferring letters that start a word. KeepMnemonics hooks aboutToShow so this runs again
 * for the menu and its submenus, and a property on each menu makes sure it is hooked only once.
 */
#include "core/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>

int MnemonicPosition(const QString& caption)
{
    // Stops one before the end, so a trailing '&' marks nothing; in "Save &&As &Copy" the pair at
    // 5 is skipped and 11 ('C') is returned.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return i + 1;
        ++i;
    }
    return -1;
}

namespace {

int freeLetter(const QString& caption, const QSet<QChar>& taken, bool wordStartsOnly)
{
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        // Letters are compared lowercased, so 'S' is taken when 's' is.
        if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
            continue;
        // A character counts as a word start when nothing alphanumeric comes before it.
        if (wordStartsOnly && i > 0 && caption[i - 1].isLetterOrNumber())
            continue;
        return i;
    }
    return -1;
}

} // namespace

void GiveMnemonics(QMenu* menu)
{
    QSet<QChar> taken;
    QList<QAction*> unmarked;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        const int at = MnemonicPosition(action->text());
        if (at >= 0)
            taken.insert(action->text()[at].toLower());
        else
            unmarked.append(action);
    }
    for (QAction* action : unmarked) {
        const QString caption = action->text();
        int at = freeLetter(caption, taken, true);
        if (at < 0)
            at = freeLetter(caption, taken, false);
        if (at < 0)
            continue;
        taken.insert(caption[at].toLower());
        action->setText(caption.left(at) + QLatin1Char('&') + caption.mid(at));
    }
}

void KeepMnemonics(QMenu* menu)
{
    if (menu->property("keepsMnemonics").toBool())
        return;
    menu->setProperty("keepsMnemonics", true);
    // Submenus are hooked again on each showing so that ones added later get mnemonics too; the
    // property turns repeat hooks into no-ops.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        GiveMnemonics(menu);
        for (QAction* action : menu->actions())
            if (action->menu())
                KeepMnemonics(action->menu());
    });
    for (QAction* action : menu->actions())
        if (action->menu())
            KeepMnemonics(action->menu());
}

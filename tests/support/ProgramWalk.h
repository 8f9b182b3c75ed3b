#pragma once
// What a walk through the whole program looks at: the texts a person sees on a control, whether
// they are in the language chosen (against a gettext catalogue), and the controller's dialogs.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "Application/core/Controller.h"
#include "Application/core/ControllerNavigation.h"
#include "Widgets/PaintedTexts.h"
#include "Widgets/QtText.h"

namespace tesk {

// A catalogue's entries, msgid -> msgstr, those with a context left out.
inline std::map<QString, QString> CatalogueEntries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::map<QString, QString> texts;
    QString id, str, context, *into = nullptr;
    auto unquote = [](QString s) {
        s = s.mid(s.indexOf('"') + 1);
        s.chop(1);
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const QChar c = s[++i];
            out += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        }
        return out;
    };
    auto flush = [&] {
        if (context.isEmpty() && !id.isEmpty() && !str.isEmpty()) texts[id] = str;
        id.clear(), str.clear(), context.clear();
        into = nullptr;
    };
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith("msgctxt")) {
            flush();
            context = unquote(line);
            into = &context;
        } else if (line.startsWith("msgid ")) {
            if (!str.isEmpty() || (into && into != &context)) flush();
            id = unquote(line);
            into = &id;
        } else if (line.startsWith("msgstr ")) {
            str = unquote(line);
            into = &str;
        } else if (line.startsWith('"') && into) {
            *into += unquote(line);
        }
    }
    flush();
    return texts;
}

// The texts a person sees on a control.
inline QStringList ShownTexts(QWidget* w) {
    QStringList texts;
    if (w->isWindow()) texts << w->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
    } else if (QByteArray(w->metaObject()->className()).startsWith("tesk::")) {
        for (const char* name : {"Caption", "text"})
            if (w->metaObject()->indexOfProperty(name) >= 0) texts << w->property(name).toString();
    }
    if (auto* menu = qobject_cast<QMenu*>(w))
        for (QAction* a : menu->actions()) texts << a->text();
    return texts;
}

// Shown on screen: hidden only as the pages of a notebook not in front are.
inline bool IsOnScreen(const QWidget* w, const QWidget* root) {
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (at->isHidden() && !qobject_cast<const QStackedWidget*>(at->parentWidget())) return false;
        if (at == root) return root->isVisible();
    }
    return false;
}

// A text a translator has nothing to do with: no word in it, only numbers, units in brackets,
// values, dates, acronyms and names (of the product, of devices and parts, of files, of pages).
inline bool IsNoWords(QString text) {
    text.remove('&');
    static const QRegularExpression fileOrPage(R"(^\s*(\S+\.\w{2,4}|\S*[/\\]\w\S*|Page[A-Z]\w+)\s*$)");
    if (fileOrPage.match(text).hasMatch()) return true;
    static const QRegularExpression unitOrKey(R"(\[[^\]]*\])");
    text.remove(unitOrKey);
    // A folder shown in a message is no text to translate.
    static const QRegularExpression folder(R"(\S*/\S*/\S*)");
    text.remove(folder);
    static const QRegularExpression separators("[\\s.,:;|<>=()/+*\\-'\"!?]+");
    static const QRegularExpression noWord(
        R"(^(\W*|\d\S*|\w|[A-Z][A-Z0-9_]+|[A-Za-z]\d\w*|ms|k?Hz|kPa|bar|mbar|rpm|ohms?|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)$)");
    static const QStringList names = {"TeskKova", "Teskapp", "Tesk", "Ezu", "Bluetooth", "Valvetronic", "StartStop",
                                      "Psys", "Pcol", "Tgas", "Tred", "Lam1", "Lam2", "QVWwrls", "QVWrgb", "Bootloader", "Navajo", "Superlight"};
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts))
        if (!noWord.match(token).hasMatch() && !names.contains(token)) return false;
    return true;
}

// Everything shown in English under root that the catalogue translates, and every text with words
// that the catalogue has no entry for, once each.
class TEnglishFinder {
public:
    explicit TEnglishFinder(const std::map<QString, QString>& entries) {
        static const QRegularExpression specifier(R"(%(\d+|[-+ #0]*\d*(\.\d+)?(l|ll|h|z)?[sdiufgxXc]))");
        for (const auto& [id, str] : entries) {
            if (id != str) FCatalogue[id] = str;
            FKnown.insert(id);
            FKnown.insert(str);
            if (str.contains(QRegularExpression("\\w\\w"))) FPieces << str.trimmed();
            if (!specifier.match(str).hasMatch()) continue;
            QString pattern;
            int at = 0;
            for (auto m = specifier.globalMatch(str); m.hasNext();) {
                const auto found = m.next();
                pattern += QRegularExpression::escape(str.mid(at, found.capturedStart() - at)) + ".*";
                at = found.capturedEnd();
            }
            pattern += QRegularExpression::escape(str.mid(at));
            FFormats.emplace_back("^" + pattern + "$", QRegularExpression::DotMatchesEverythingOption);
        }
        std::sort(FPieces.begin(), FPieces.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
    QStringList Found;
    QStringList Missing;

    void Look(QWidget* root, const QString& where) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (!IsOnScreen(w, root)) continue;
            const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
            for (const QString& text : ShownTexts(w)) {
                if (!HasEntry(text)) Note(Missing, QString("%1 \"%2\"").arg(name, QString(text).replace('\n', "\\n")));
                if (!w->isVisible()) continue;
                // A caption with a colon of its own counts as the catalogue's text without one.
                const bool colon = text.size() > 1 && text.endsWith(':') && FCatalogue.count(text.chopped(1));
                if (FCatalogue.find(text) == FCatalogue.end() && !colon) continue;
                Note(Found, QString("%1: %2 \"%3\"").arg(where, name, QString(text).replace('\n', "\\n")));
            }
        }
    }

private:
    std::map<QString, QString> FCatalogue;
    std::set<QString> FKnown;
    std::vector<QRegularExpression> FFormats;
    // The catalogue's translations with a word in them, the longest first.
    QStringList FPieces;

    static void Note(QStringList& list, const QString& line) {
        if (!list.contains(line)) list << line;
    }
    bool HasEntry(const QString& text) const {
        if (IsNoWords(text) || FKnown.count(text)) return true;
        if (text.endsWith(':') && FKnown.count(text.chopped(1))) return true;
        for (const QRegularExpression& format : FFormats)
            if (format.match(text).hasMatch()) return true;
        // A text of several lines: one of the catalogue's broken in lines.
        if (text.contains('\n') && HasEntry(QString(text).replace('\n', ' '))) return true;
        // Put together from the catalogue's texts, numbers and names, and the system's reasons for
        // its errors, which the system gives in the language in force.
        QString rest = text;
        for (int error = 1; error < 134; ++error) {
            const QString reason = QString::fromStdString(std::generic_category().message(error));
            if (reason.size() > 3) rest.replace(reason, "|");
        }
        for (const QString& piece : FPieces) {
            for (qsizetype at = rest.indexOf(piece); at >= 0; at = rest.indexOf(piece, at)) {
                const qsizetype end = at + piece.size();
                if ((at > 0 && rest[at - 1].isLetter()) || (end < rest.size() && rest[end].isLetter())) {
                    ++at;
                    continue;
                }
                rest.replace(at, piece.size(), "|");
            }
        }
        return IsNoWords(rest);
    }
};

// Every shown label (the ribbon's group captions among them), push button, tool button, check box
// and radio button under a root whose text a person cannot read whole: wider than its room (the
// control's contents, clipped by its parents short of a scroll area's view) while it neither wraps
// nor shortens itself on purpose (kElidesTextProperty), or with another control painted over it.
// A button's or a framed label's text must also keep clear of the border around it, and a button
// of the buttons beside it. Texts a control draws itself (IPaintsTexts) likewise: each where its
// last paint put it, which must be inside that paint's room and the rectangle it was drawn in, as
// far as the parents let it be seen, and clear of the control's other texts.
class TCutTextFinder {
public:
    // What the walk is at: language and screen, put before each finding.
    QString Setting;
    QStringList Found;

    void Look(QWidget* root, const QString& where) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || w->property(kElidesTextProperty).toBool()) continue;
            if (const auto* painter = dynamic_cast<const IPaintsTexts*>(w)) {
                LookAtPainted(w, painter->PaintedTexts(), where);
                continue;
            }
            const std::optional<TShownText> shown = Measure(w);
            if (!shown || shown->Width <= 0) continue;
            const QRect seen = SeenPart(w, shown->Room);
            const QString name = w->objectName().isEmpty() ? QString("(no name)") : w->objectName();
            const QString control = QString("%1 %2 (%3) \"%4\"")
                                        .arg(Setting, where, name + " " + w->metaObject()->className(),
                                             QString(shown->Text).replace('\n', "\\n"));
            // A control given its size hint has its text's room by Qt's own measure, unless a
            // parent hides part of it.
            const bool hinted = w->width() >= w->sizeHint().width();
            // A text's advance ends with its last glyph's side bearing: a pixel short cuts nothing.
            const QRect text = shown->At.adjusted(0, 0, -1, 0);
            const bool tooNarrow = shown->Width - 1 > shown->Room.width() || !shown->Room.contains(text);
            if ((tooNarrow && !hinted) || (seen != shown->Room && !seen.contains(text)))
                Note(QString("%1: %2 px wide, the text %3 px").arg(control).arg(seen.width()).arg(shown->Width));
            else if (QWidget* over = PaintedOver(w, shown->At))
                Note(QString("%1: under %2 (%3)").arg(control, over->objectName(), over->metaObject()->className()));
            else if (const std::optional<int> gap = BorderGap(w, shown->At); gap && *gap < kTextClearance)
                Note(QString("%1: %2 px from its border").arg(control).arg(*gap));
            if (QWidget* beside = TouchingNeighbour(w))
                Note(QString("%1: touches %2 (%3)").arg(control, beside->objectName(), beside->metaObject()->className()));
        }
    }

private:
    // The least room in pixels between a text and the inside of the border around it (a button
    // at Qt's size keeps 3), and between two buttons side by side: less reads as touching.
    static constexpr int kTextClearance = 3;
    static constexpr int kButtonClearance = 2;

    struct TShownText {
        QString Text;
        int Width = 0;
        QRect Room; // where the control puts its text
        QRect At;   // where the text lands, in the control
    };

    void Note(const QString& line) {
        if (!Found.contains(line)) Found << line;
    }

    static QString Box(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()); }

    void LookAtPainted(const QWidget* w, const TPaintedTexts& painted, const QString& where) {
        const QString name = (w->objectName().isEmpty() ? QString("(no name)") : w->objectName()) + " " + w->metaObject()->className();
        if (painted.Size() != w->size()) {
            Note(QString("%1 %2 (%3): painted at %4x%5, shown at %6x%7")
                     .arg(Setting, where, name)
                     .arg(painted.Size().width()).arg(painted.Size().height()).arg(w->width()).arg(w->height()));
            return;
        }
        const std::vector<TPaintedText>& texts = painted.Texts();
        for (size_t i = 0; i < texts.size(); ++i) {
            const TPaintedText& t = texts[i];
            const QString control = QString("%1 %2 (%3) \"%4\"").arg(Setting, where, name, t.Text);
            const QRect seen = SeenPart(w, t.Clip.isNull() ? painted.Room() : painted.Room() & t.Clip);
            if (!seen.contains(t.At)) {
                Note(QString("%1: drawn at %2, seen %3").arg(control, Box(t.At), Box(seen)));
                continue;
            }
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (t.At.intersects(texts[j].At))
                    Note(QString("%1: drawn at %2 over \"%3\" at %4").arg(control, Box(t.At), texts[j].Text, Box(texts[j].At)));
            if (QWidget* over = PaintedOver(w, t.At))
                Note(QString("%1: under %2 (%3)").arg(control, over->objectName(), over->metaObject()->className()));
        }
    }

    static QString WithoutMnemonic(const QString& text) {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size()) ++i;
            out += text[i];
        }
        return out;
    }
    static int LinesWidth(const QFontMetrics& metrics, const QString& text) {
        int width = 0;
        for (const QString& line : text.split('\n')) width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    }

    // The text a control shows on one line, its width and its room; none for other controls or
    // a text that wraps.
    static std::optional<TShownText> Measure(QWidget* w) {
        TShownText shown;
        Qt::Alignment align = Qt::AlignLeft;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty()) return std::nullopt;
            shown.Text = label->text();
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown.Text));
            if (rich) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(shown.Text);
                shown.Width = static_cast<int>(std::ceil(document.idealWidth()));
            } else {
                shown.Width = LinesWidth(label->fontMetrics(), label->buddy() ? WithoutMnemonic(shown.Text) : shown.Text);
            }
            align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
            const int margin = label->margin();
            shown.Room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            int indent = label->indent();
            if (indent < 0 && label->frameWidth() > 0) indent = label->fontMetrics().horizontalAdvance('x') / 2;
            if (indent > 0 && (align & Qt::AlignLeft)) shown.Room.setLeft(shown.Room.left() + indent);
            if (indent > 0 && (align & Qt::AlignRight)) shown.Room.setRight(shown.Room.right() - indent);
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return std::nullopt;
            QStyleOptionToolButton option;
            option.initFrom(tool);
            option.subControls = QStyle::SC_ToolButton;
            option.toolButtonStyle = tool->toolButtonStyle();
            option.text = tool->text();
            option.icon = tool->icon();
            option.iconSize = tool->iconSize();
            const bool menu = tool->menu() != nullptr || tool->popupMode() == QToolButton::MenuButtonPopup;
            if (menu && tool->popupMode() == QToolButton::MenuButtonPopup) option.features |= QStyleOptionToolButton::MenuButtonPopup;
            else if (menu) option.features |= QStyleOptionToolButton::HasMenu;
            shown.Text = tool->text();
            shown.Width = LinesWidth(tool->fontMetrics(), shown.Text);
            const bool beside = option.toolButtonStyle == Qt::ToolButtonTextBesideIcon && !option.icon.isNull();
            if (beside) shown.Width += option.iconSize.width() + 4;
            // The style draws the label inside the button's frame, short of a menu arrow.
            const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
            shown.Room = tool->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
                             .adjusted(frame, frame, -frame, -frame);
            if (option.features & QStyleOptionToolButton::HasMenu)
                shown.Room.setRight(shown.Room.right() - tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, tool));
            align = beside ? Qt::AlignLeft : Qt::AlignCenter;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QStyle::SubElement contents;
            if (qobject_cast<QPushButton*>(w)) contents = QStyle::SE_PushButtonContents, align = Qt::AlignCenter;
            else if (qobject_cast<QCheckBox*>(w)) contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(w)) contents = QStyle::SE_RadioButtonContents;
            else return std::nullopt;
            if (button->text().isEmpty()) return std::nullopt;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            shown.Text = button->text();
            shown.Width = LinesWidth(button->fontMetrics(), WithoutMnemonic(shown.Text));
            if (!option.icon.isNull()) shown.Width += option.iconSize.width() + 4;
            shown.Room = button->style()->subElementRect(contents, &option, button);
        } else {
            return std::nullopt;
        }
        shown.At = QStyle::alignedRect(Qt::LeftToRight, (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                                       QSize(shown.Width, std::min(shown.Room.height(), w->fontMetrics().height())), shown.Room);
        return shown;
    }

    // A control that draws a border around its text: a push button that is not flat, a tool button
    // that is not raised only under the mouse, a label with a frame.
    static bool Bordered(const QWidget* w) {
        if (auto* push = qobject_cast<const QPushButton*>(w)) return !push->isFlat();
        if (auto* tool = qobject_cast<const QToolButton*>(w)) return !tool->autoRaise();
        if (auto* label = qobject_cast<const QLabel*>(w)) return label->frameShape() != QFrame::NoFrame && label->frameWidth() > 0;
        return false;
    }
    // Across, between a text and the inner edge of the border around it; none for a control
    // without one.
    static std::optional<int> BorderGap(const QWidget* w, const QRect& text) {
        if (!Bordered(w)) return std::nullopt;
        QRect inner = w->contentsRect();
        if (auto* push = qobject_cast<const QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            if (push->autoDefault() || push->isDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
            inner = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        } else if (qobject_cast<const QToolButton*>(w)) {
            const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
            inner = w->rect().adjusted(frame, frame, -frame, -frame);
        }
        // A text's advance ends with its last glyph's side bearing.
        return std::min(text.left() - inner.left(), inner.right() - text.right() + 1);
    }
    // A bordered button beside a bordered button, in the same row or column, with less than the
    // clearance between them (or over it).
    static QWidget* TouchingNeighbour(const QWidget* w) {
        const bool button = qobject_cast<const QAbstractButton*>(w) && Bordered(w);
        if (!button || !w->parentWidget()) return nullptr;
        const QRect a = w->geometry();
        for (QObject* child : w->parentWidget()->children()) {
            auto* s = qobject_cast<QWidget*>(child);
            if (!s || s == w || !s->isVisible() || s->isWindow() || !qobject_cast<QAbstractButton*>(s) || !Bordered(s)) continue;
            const QRect b = s->geometry();
            const int across = std::max(b.left() - a.right(), a.left() - b.right()) - 1;
            const int down = std::max(b.top() - a.bottom(), a.top() - b.bottom()) - 1;
            // Side by side: they share rows and stand apart across; one above the other likewise.
            if ((down < 0 && across < kButtonClearance) || (across < 0 && down < kButtonClearance)) return s;
        }
        return nullptr;
    }

    // The part of a control's room its parents let be seen; a scroll area's view is no cut.
    static QRect SeenPart(const QWidget* w, QRect room) {
        QPoint offset;
        for (const QWidget* at = w; at->parentWidget() && !at->isWindow(); at = at->parentWidget()) {
            offset += at->pos();
            const QWidget* parent = at->parentWidget();
            if (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) break;
            room &= parent->rect().translated(-offset);
        }
        return room;
    }

    // A control that paints something: a bare container does not, its children may.
    static bool Paints(const QWidget* w) {
        if (w->autoFillBackground()) return true;
        const QByteArray kind = w->metaObject()->className();
        if (kind == "QWidget" || kind == "QStackedWidget") return false;
        if (auto* label = qobject_cast<const QLabel*>(w))
            return !label->text().isEmpty() || label->frameShape() != QFrame::NoFrame || !label->pixmap().isNull();
        return true;
    }
    // A shown control in front of `rect` (in w's parent's terms) among w's later siblings.
    static QWidget* InFront(const QWidget* parent, const QRect& rect, const QWidget* after) {
        bool later = after == nullptr;
        for (QObject* child : parent->children()) {
            if (child == after) {
                later = true;
                continue;
            }
            auto* s = qobject_cast<QWidget*>(child);
            if (!later || !s || !s->isVisible() || s->isWindow()) continue;
            const QRect common = s->geometry() & rect;
            if (common.width() < 3 || common.height() < 3) continue;
            if (Paints(s)) return s;
            if (QWidget* inner = InFront(s, rect.translated(-s->pos()), nullptr)) return inner;
        }
        return nullptr;
    }
    // Only what shares a scroll area's view with the text can cover it.
    static QWidget* PaintedOver(const QWidget* w, QRect text) {
        for (const QWidget* at = w; at->parentWidget() && !at->isWindow(); at = at->parentWidget()) {
            text.translate(at->pos());
            const QWidget* parent = at->parentWidget();
            if (QWidget* over = InFront(parent, text, at)) return over;
            if (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) break;
        }
        return nullptr;
    }
};

// Opens one of the controller's dialogs as its command does.
inline void ShowDialog(TController& controller, TControllerDialog dialog) {
    using D = TControllerDialog;
    switch (dialog) {
    case D::Banks: return controller.ShowBanksConfigDialog();
    case D::Panel: return controller.ShowPanelConfigDialog();
    case D::DiagnosticSettings: return controller.ShowDiagnosticSettingsDialog();
    case D::MapCorrConfig: return controller.ShowMapCorrConfigDialog();
    case D::LiveReadings: return controller.ShowLiveReadingsDialog();
    case D::OBDAutoClear: return controller.ShowOBDAutoClearDialog();
    }
}

} // namespace tesk

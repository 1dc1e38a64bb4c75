/*
 * Keeps a process-wide list of gallery pictures and a list of registration functions, and renders
 * each picture to a PNG file with its caption. Registration functions are added during static
 * initialization through GALLERY_REGISTRATION. Only they fill the picture list, so
 * RunRegistrations must run before RenderAll. RenderAll makes each widget, shows it off screen and
 * lets Prepare bring it into a state, often with the GalleryMouse helpers, which send synthetic
 * mouse events straight to a widget. It then grabs the widget and draws it onto a white image. The
 * white-background and icon helpers are shared by the files that make the pictures.
 */
#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <memory>

namespace {

// A function-local static is built on first use, so the list exists even when another file's
// static initializer reaches it first. A namespace-scope global could still be unconstructed at
// that point.
QList<TGalleryPicture> &PictureList() {
    static QList<TGalleryPicture> pictures;
    return pictures;
}

// Built on first use for the same reason as PictureList: AddRegistration is called from other
// files' static initializers.
QList<void (*)()> &Registrations() {
    static QList<void (*)()> registrations;
    return registrations;
}

// Margin surrounds the grabbed picture on every side; CaptionHeight is the strip under the picture
// that holds the caption.
constexpr int Margin = 10;
constexpr int CaptionHeight = 24;

} // namespace

// Entries are appended in call order, so pictures render in the order they were added. Duplicate
// names are kept, and the later picture overwrites the earlier PNG.
void TGallery::Add(const QString &name, const QString &caption, std::function<QWidget *()> make,
                   std::function<void(QWidget *)> prepare) {
    PictureList().append({name, caption, std::move(make), std::move(prepare)});
}

const QList<TGalleryPicture> &TGallery::Pictures() {
    return PictureList();
}

// Returns a value only so the GALLERY_REGISTRATION macro can store the call in a namespace-scope
// constant, which forces the call to happen during static initialization.
bool TGallery::AddRegistration(void (*registration)()) {
    Registrations().append(registration);
    return true;
}

// Hooks run in the order they were added. Within one file that is definition order; across files
// it follows static initialization order, which the language leaves unspecified. Calling this
// twice adds every picture twice.
void TGallery::RunRegistrations() {
    for (auto registration : Registrations())
        registration();
}

// Counts the pictures whose Make returned null or whose PNG could not be saved; the other pictures
// still render.
int TGallery::RenderAll(const QString &folder, QStringList *written) {
    int failures = 0;
    for (const TGalleryPicture &picture : PictureList()) {
        // The unique_ptr deletes the widget at the end of each pass, on the failure paths as well.
        std::unique_ptr<QWidget> widget(picture.Make());
        if (!widget) {
            ++failures;
            continue;
        }
        // WA_DontShowOnScreen lets show() run without a visible window. The first processEvents
        // delivers the show and layout events before Prepare acts.
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
        QApplication::processEvents();
        if (picture.Prepare)
            picture.Prepare(widget.get());
        // A second pass lets the repaints and state changes caused by Prepare settle before
        // grab().
        QApplication::processEvents();
        const QPixmap shot = widget->grab();

        // The picture on white with its caption below.
        const QFont captionFont(QStringLiteral("SimSun"), 9);
        // Example: an 80x24 grab with a 120-pixel caption gives a 140x68 image, 120+2*10 wide and
        // 24+2*10+24 high.
        const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(picture.Caption);
        const int width = qMax(shot.width(), captionWidth) + 2 * Margin;
        const int height = shot.height() + 2 * Margin + CaptionHeight;
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawPixmap(Margin, Margin, shot);
        painter.setFont(captionFont);
        painter.setPen(QColor(64, 64, 64));
        // The caption box starts right under the picture and spans the image width less both
        // margins; the text is left-aligned and vertically centred in it.
        painter.drawText(QRect(Margin, shot.height() + Margin, width - 2 * Margin, CaptionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, picture.Caption);
        painter.end();

        // The name is used as the file name unchanged. The folder is not created here, so a
        // missing folder makes every save fail and count as a failure.
        const QString file = QDir(folder).filePath(picture.Name + QStringLiteral(".png"));
        if (!image.save(file, "PNG")) {
            ++failures;
            continue;
        }
        if (written != nullptr)
            written->append(file);
        widget->close();
    }
    return failures;
}

namespace GalleryMouse {

namespace {

// Builds a mouse event at the widget-local point with its matching global position and delivers it
// synchronously, so the widget's handlers have run by the time this returns. button is the button
// that changed; buttons are the ones held after the event.
void Send(QWidget *widget, QEvent::Type type, int x, int y, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void Move(QWidget *widget, int x, int y) {
    Send(widget, QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
}

// Does not move first; callers that need the hover state call Move before Press.
void Press(QWidget *widget, int x, int y) {
    Send(widget, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}

void Release(QWidget *widget, int x, int y) {
    // buttons is NoButton because the left button is no longer held after the release.
    Send(widget, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

void Leave(QWidget *widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace GalleryMouse

// With autoFillBackground, the palette's Window colour fills the widget before it paints, so white
// shows wherever the widget draws nothing.
void GalleryWhiteBackground(QWidget *widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

namespace {

// Draws a 16x16 antialiased icon through the callback. With grey set, each pixel is replaced by
// its grey value while its alpha is kept.
QIcon DrawnIcon(bool grey, const std::function<void(QPainter &)> &draw) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter);
    painter.end();
    if (grey) {
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Keeping the original alpha preserves the soft antialiased edges in the grey
                // version.
                const int g = qGray(c.rgb());
                image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
            }
        }
        pixmap = QPixmap::fromImage(image);
    }
    return QIcon(pixmap);
}

} // namespace

// Two crossing rounded bars, 4 pixels thick and centred in the 16-pixel square: the vertical bar
// spans x 6 to 10 and the horizontal bar spans y 6 to 10.
QIcon GalleryPlusIcon(bool grey) {
    return DrawnIcon(grey, [](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 160, 60));
        painter.drawRoundedRect(QRectF(6, 1, 4, 14), 1, 1);
        painter.drawRoundedRect(QRectF(1, 6, 14, 4), 1, 1);
    });
}

// A filled ring centred at (6,6) with radius 4, and a round-capped handle from its lower right
// toward the corner.
QIcon GalleryFindIcon(bool grey) {
    return DrawnIcon(grey, [](QPainter &painter) {
        painter.setPen(QPen(QColor(40, 90, 170), 2));
        painter.setBrush(QColor(220, 235, 255));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        painter.setPen(QPen(QColor(40, 90, 170), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
}

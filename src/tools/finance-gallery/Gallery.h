#pragma once

// The picture list of the gallery: each entry renders one widget in one state
// to NAME.png with a Chinese caption under it. Every unit adds its pictures
// from a registration function of its own, hooked in with GALLERY_REGISTRATION
// in its own file, so new files extend the gallery without touching this one.

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

struct TGalleryPicture {
    QString Name;    // file name without ".png"
    QString Caption; // shown under the picture
    // Makes the widget to render; the gallery owns and deletes it.
    std::function<QWidget *()> Make;
    // Brings the shown widget into its state (hover, pressed, selected ...).
    std::function<void(QWidget *)> Prepare;
};

class TGallery {
public:
    static void Add(const QString &name, const QString &caption, std::function<QWidget *()> make,
                    std::function<void(QWidget *)> prepare = nullptr);
    static const QList<TGalleryPicture> &Pictures();

    // Registration functions run once, in the order they were hooked in.
    static bool AddRegistration(void (*registration)());
    static void RunRegistrations();

    // Renders every picture into the folder; returns the number of failures.
    static int RenderAll(const QString &folder, QStringList *written = nullptr);
};

#define GALLERY_REGISTRATION(function)                                                             \
    namespace {                                                                                    \
    const bool function##Hooked = TGallery::AddRegistration(&function);                            \
    }

// Simulated mouse input for the states of the controls.
namespace GalleryMouse {
void Move(QWidget *widget, int x, int y);
void Press(QWidget *widget, int x, int y);
void Release(QWidget *widget, int x, int y);
void Leave(QWidget *widget);
} // namespace GalleryMouse

// Gives a widget a white background of its own.
void GalleryWhiteBackground(QWidget *widget);

// Small drawn pictures to put on buttons: a plus sign and a magnifier, in
// colour or grey (the disabled look).
QIcon GalleryPlusIcon(bool grey = false);
QIcon GalleryFindIcon(bool grey = false);

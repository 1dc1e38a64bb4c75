/*
 * Shows a frameless, always-on-top dialog that paints the splash picture, or its plain background
 * at design size when the picture is absent. ShowSplash and CloseSplash share one guarded pointer
 * to the current splash window; since the window deletes itself on close, the pointer also empties
 * itself once that window is gone. The about window is a separate instance that closes on a left
 * click and runs modally through ExecCommonModal.
 */
#include "Splash.h"

#include "CmAPI.h"
#include "CommonSession.h"
#include "MBForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// A function-local static keeps one pointer for the program; QPointer becomes null once the dialog
// is deleted, so CurrentSplash never hands out a deleted window.
QPointer<TFrmSplash> &SplashWindow() {
    static QPointer<TFrmSplash> window;
    return window;
}

} // namespace

TFrmSplash::TFrmSplash(QWidget *owner, bool closeByClick)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FCloseByClick(closeByClick) {
    setObjectName(QStringLiteral("FrmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DesignWidth, DesignHeight);
    // Centred at the design size here; showEvent centres again if the picture changes the size.
    CentreOnDesktop();
}

QString TFrmSplash::PictureFileName() {
    return GetAppPath() + QStringLiteral("Images/Splash.jpg");
}

void TFrmSplash::CentreOnDesktop() {
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmSplash::showEvent(QShowEvent *event) {
    const QString file = PictureFileName();
    // The picture is loaded only while FImage is null, so later shows do not reload it; a missing
    // or unreadable file keeps the design size.
    if (FImage.isNull() && QFileInfo(file).isFile() && FImage.load(file, "JPG")) {
        setFixedSize(FImage.size());
        CentreOnDesktop();
    }
    QDialog::showEvent(event);
}

void TFrmSplash::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!FImage.isNull())
        painter.drawImage(0, 0, FImage);
}

void TFrmSplash::mouseReleaseEvent(QMouseEvent *event) {
    if (FCloseByClick && event->button() == Qt::LeftButton)
        close();
}

void TFrmSplash::closeEvent(QCloseEvent *event) {
    // Releases the picture's memory as soon as the window closes.
    FImage = QImage();
    QDialog::closeEvent(event);
}

void ShowSplash() {
    // Closes a previous splash first, so only one is ever tracked.
    CloseSplash();
    auto *splash = new TFrmSplash(nullptr, false);
    SplashWindow() = splash;
    splash->show();
    // repaint paints immediately instead of waiting for the event loop, so the picture appears
    // even while the caller keeps working.
    splash->repaint();
}

void CloseSplash() {
    if (TFrmSplash *splash = SplashWindow())
        splash->close();
    SplashWindow() = nullptr;
}

TFrmSplash *CurrentSplash() {
    return SplashWindow();
}

int ShowAbout() {
    // Unlike the splash, this instance closes itself on a left click.
    auto *about = new TFrmSplash(nullptr, true);
    return ExecCommonModal(about);
}

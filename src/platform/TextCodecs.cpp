/*
 * Looks up the GBK codec once and returns that pointer thereafter.
 */
#include "TextCodecs.h"

#include <QTextCodec>

QTextCodec *GbkCodec() {
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

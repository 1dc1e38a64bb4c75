#pragma once

// Text codecs looked up once and shared by every reader and writer of
// legacy-encoded files.

class QTextCodec;

// The GBK codec, or nullptr when this Qt build has none.
QTextCodec *GbkCodec();

#pragma once

// The labelled entry controls: TKEdit, TKComboBox, TKDateTimePicker and TKMemo,
// each with its caption label (TCustomBoundLabel), and the value messages they
// answer. The check box is in KCheckBox.h.

#include "KBoundLabel.h"
#include "KComboBox.h"
#include "KDateTimePicker.h"
#include "KEdit.h"
#include "KMemo.h"
#include "KValueMessages.h"

// Event handler types of the components: replaceable handlers, one per event.
#pragma once

#include <functional>

class QObject;

// A completion or change event; Sender may be none.
using TNotifyEvent = std::function<void(QObject *Sender)>;

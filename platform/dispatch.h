#pragma once
// Everything for dispatching work: queues, delayed calls and timers, groups, semaphores.
#include "platform/delayed_call.h"
#include "platform/dispatch_group.h"
#include "platform/dispatch_queue.h"
#include "platform/main_loop.h"
#include "platform/semaphore.h"

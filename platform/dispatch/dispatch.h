#pragma once
// Everything for dispatching work: queues, delayed calls and timers, groups, semaphores.
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/semaphore.h"

// Run statistics: the phase accumulators, the problem-file lists, the free
// disk check, the final report and the timing summary of the run log.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/run/context.h"

// Adds the ticks from its construction to its destruction to one phase
// accumulator; nested timers count in each.
class PhaseTimer {
public:
    PhaseTimer(RunCtx& c, int phase) : c_(c), phase_(phase), start_(c.dos.ticks()) {}
    ~PhaseTimer() { c_.st.acc[phase_] += static_cast<int32_t>(c_.dos.ticks() - start_); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    RunCtx& c_;
    int phase_;
    uint32_t start_;
};

bool DISK_SPACE_OK(RunCtx& c);
void ADD_WRONG_FILE(RunCtx& c, std::string_view name);
bool CHECK_FOUND(RunCtx& c, std::string_view path);
void FINAL_REPORT(RunCtx& c);
void TIMING_SUMMARY(RunCtx& c);

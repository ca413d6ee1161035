/*
 * Runs the device as a queue of timed events on a clock. A write records the packet, passes it to
 * the bootloader model, lets the faults and then the hook edit the planned answer, and schedules
 * the result. Update delivers what is due, either filling the endpoints' input queues or changing
 * the USB form. Read waits for the next event and calls Update again. Every arrival takes a new
 * generation number, which cuts off endpoints opened before it. An event whose time has passed
 * stays queued until something calls Update.
 */
#include "sim/simulated_controller.h"

#include <algorithm>

namespace fu {
namespace {

using std::chrono::microseconds;

constexpr microseconds UsbFrame{1000};
// Where the reply's fields sit in an input report, behind its report-ID byte.
constexpr std::size_t EchoInReport = 1 + wire::EchoAt;
constexpr std::size_t NumberInReport = 1 + wire::ReplyNumberAt;
constexpr std::size_t DataInReport = 1 + wire::AnswerAt;

// An observer removed during the round may still be told from the copy, so it must stay alive
// until the round ends.
template <typename Notify>
void NotifyAll(const std::vector<SimObserver*>& observers, Notify notify) {
    // A copy, so an observer may remove itself while it is told.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::vector<SimObserver*> copy = observers;
    for (SimObserver* observer : copy) notify(*observer);
}

}  // namespace

SimulatedController::SimulatedController(SimClock& clock) : clock_(clock) {}

// Endpoints are held weakly because the open devices own them; those still alive are told here
// that the controller is gone.
SimulatedController::~SimulatedController() {
    for (const auto& weak : endpoints_) {
        if (auto endpoint = weak.lock()) endpoint->controller = nullptr;
    }
}

// Setting the form the device already has still counts as leaving and arriving again, so open
// endpoints go dead. The state changes before each notification, so an observer that asks for the
// form sees the new one.
void SimulatedController::SetForm(UsbForm form) {
    // Whatever the device had planned dies with the form it planned it in.
    events_.clear();
    previousReply_.reset();
    if (form_ != UsbForm::Absent) {
        const UsbForm old = form_;
        form_ = UsbForm::Absent;
        NotifyAll(observers_, [&](SimObserver& o) { o.DeviceRemoved(old); });
    }
    if (form != UsbForm::Absent) {
        form_ = form;
        ++generation_;
        NotifyAll(observers_, [&](SimObserver& o) { o.DeviceArrived(form); });
    }
}

void SimulatedController::InjectFault(const FaultPlan& plan) {
    faults_.push_back(plan);
}
void SimulatedController::ClearFaults() {
    faults_.clear();
}
void SimulatedController::SetResponseHook(ResponseHook hook) {
    hook_ = std::move(hook);
}

void SimulatedController::AddObserver(SimObserver& observer) {
    observers_.push_back(&observer);
}

void SimulatedController::RemoveObserver(SimObserver& observer) {
    std::erase(observers_, &observer);
}

// Fault ordinals count from here too, but the plans themselves stay. Replies already scheduled
// also stay, and are recorded later under their old ordinals.
void SimulatedController::ClearRecord() {
    packets_.clear();
    replies_.clear();
    nextOrdinal_ = 1;
}

std::optional<microseconds> SimulatedController::NextEventTime() const {
    if (events_.empty()) return std::nullopt;
    return std::min_element(events_.begin(), events_.end(),
                            [](const Event& a, const Event& b) { return a.time < b.time; })
        ->time;
}

void SimulatedController::Update() {
    // Read once, so on a real clock events that fall due during delivery wait for the next call.
    const microseconds now = clock_.Now();
    while (!events_.empty()) {
        const auto next =
            std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
                // At equal times the event scheduled first wins, so a report and an unplug both
                // due at 1000 µs go in the order RespondTo scheduled them: the report, then the
                // unplug.
                return a.time != b.time ? a.time < b.time : a.sequence < b.sequence;
            });
        if (next->time > now) break;
        // Taken out of the queue before delivery, because an unplug or application start calls
        // SetForm, which clears events_. The search starts afresh each round for the same reason.
        const Event event = std::move(*next);
        events_.erase(next);
        Deliver(event);
    }
}

void SimulatedController::Schedule(Event event) {
    event.sequence = nextEventSequence_++;
    events_.push_back(std::move(event));
}

void SimulatedController::Deliver(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Report: {
            // The reply is recorded and observers are told even when no endpoint is open to
            // receive it.
            const ReplyRecord record{event.ordinal, event.report, event.time};
            replies_.push_back(record);
            for (const auto& weak : endpoints_) {
                const auto endpoint = weak.lock();
                if (endpoint && IsPresent(*endpoint)) endpoint->input.push_back(event.report);
            }
            NotifyAll(observers_, [&](SimObserver& o) { o.ReplySent(record); });
            break;
        }
        case Event::Kind::Unplug:
            SetForm(UsbForm::Absent);
            break;
        case Event::Kind::ApplicationStart:
            SetForm(UsbForm::Application);
            break;
    }
}

// The form alone is not enough: after an unplug and replug the bootloader is back, but an endpoint
// from generation 1 must stay dead in generation 2.
bool SimulatedController::IsPresent(const SimEndpoint& endpoint) const {
    return endpoint.controller == this && form_ != UsbForm::Absent && endpoint.form == form_ &&
           endpoint.generation == generation_;
}

std::shared_ptr<SimEndpoint> SimulatedController::OpenEndpoint(UsbForm form) {
    Update();
    // Absent needs its own test, since it would equal form_ while the device is unplugged.
    if (form == UsbForm::Absent || form != form_) return nullptr;
    auto endpoint = std::make_shared<SimEndpoint>();
    endpoint->controller = this;
    endpoint->form = form_;
    endpoint->generation = generation_;
    // Dropping closed endpoints at each open keeps the list from growing with every device ever
    // opened.
    std::erase_if(endpoints_,
                  [](const std::weak_ptr<SimEndpoint>& weak) { return weak.expired(); });
    endpoints_.push_back(endpoint);
    return endpoint;
}

// The first matching plan in injection order wins. A plan at ordinal 20 matches packet 20 alone,
// or 20, 21 and onwards with fromThenOn. The result points into faults_, so adding or clearing
// faults may invalidate it.
const FaultPlan* SimulatedController::FaultAt(std::uint32_t ordinal, SimFault fault) const {
    const auto found = std::find_if(faults_.begin(), faults_.end(), [&](const FaultPlan& plan) {
        return plan.fault == fault &&
               (plan.ordinal == ordinal || (plan.fromThenOn && ordinal >= plan.ordinal));
    });
    return found == faults_.end() ? nullptr : &*found;
}

WriteStatus SimulatedController::Write(SimEndpoint& endpoint, std::span<const std::uint8_t> report,
                                       std::chrono::milliseconds limit) {
    Update();
    // A write refused here takes no ordinal and leaves no record, so it does not shift the packets
    // that the faults are planned for.
    if (!IsPresent(endpoint) || report.size() != ReportSize) return WriteStatus::Failed;

    PacketRecord record;
    record.ordinal = nextOrdinal_++;
    record.reportId = report[0];
    std::copy(report.begin() + 1, report.end(), record.packet.begin());
    record.time = clock_.Now();
    const bool unplugFirst = FaultAt(record.ordinal, SimFault::UnplugBefore) != nullptr;
    const FaultPlan* pending = FaultAt(record.ordinal, SimFault::WritePending);
    // The host gives up after its limit and cancels; the packet never reaches the device.
    const bool lost = !unplugFirst && pending != nullptr && pending->stall > limit;
    if (!unplugFirst && !lost && pending != nullptr) {
        clock_.Advance(pending->stall);
        // A scheduled unplug or application start may come due during the stall. The packet is
        // then recorded as undelivered, with the time the write began, and observers are not told
        // of it.
        Update();
        if (!IsPresent(endpoint)) {
            record.delivered = false;
            packets_.push_back(record);
            return WriteStatus::Failed;
        }
        record.time = clock_.Now();
    }
    record.delivered = !unplugFirst && !lost;
    packets_.push_back(record);
    // Observers also hear of packets lost or cut off by an unplug; `delivered` tells them apart.
    NotifyAll(observers_, [&](SimObserver& o) { o.PacketReceived(record); });

    if (unplugFirst) {
        SetForm(UsbForm::Absent);
        return WriteStatus::Failed;
    }
    if (lost) {
        clock_.Advance(limit);
        Update();
        return WriteStatus::TimedOut;
    }
    // The application form accepts the report but nothing answers it.
    if (form_ == UsbForm::Bootloader) RespondTo(record);
    return WriteStatus::Written;
}

// The model handles the packet before any fault applies, so its state moves on even when the reply
// is then damaged or dropped. Delays count from the packet's arrival time, not from the present.
void SimulatedController::RespondTo(const PacketRecord& record) {
    const BootloaderResponse response = bootloader_.HandlePacket(record.packet);
    PacketResponse plan;
    std::optional<std::array<std::uint8_t, ReportSize>> reply;
    if (response.reply) {
        reply.emplace();
        (*reply)[0] = 0;
        std::copy(response.reply->begin(), response.reply->end(), reply->begin() + 1);
        const bool erase = wire::Get32(record.packet, wire::CommandAt) ==
                           static_cast<std::uint32_t>(wire::Command::EraseAndProgram);
        plan.reports.push_back({std::vector<std::uint8_t>(reply->begin(), reply->end()),
                                erase ? eraseLatency_ : replyLatency_});
    }
    ApplyFaults(record, response, plan);
    // Saved after ApplyFaults, which still needs the reply before this one, and saved undamaged. A
    // packet without a reply empties it.
    previousReply_ = reply;
    // The hook comes after the faults, so it has the last word on reports and unplugging.
    if (hook_) hook_(record, plan);

    if (response.endRequested && bootloader_.HoldsWholeImage()) {
        // The bootloader resets into the application; without a whole image it stays.
        SetForm(UsbForm::Absent);
        Event start;
        start.kind = Event::Kind::ApplicationStart;
        // With the default delay of 50000 µs, a packet received at 2000 µs brings the application
        // up at 52000 µs.
        start.time = record.time + applicationStartDelay_;
        Schedule(std::move(start));
    }
    for (PlannedReport& planned : plan.reports) {
        Event event;
        event.time = record.time + planned.delay;
        event.ordinal = record.ordinal;
        // The hook may have planned an overlong report; short ones pass unchanged.
        if (planned.report.size() > ReportSize) planned.report.resize(ReportSize);
        event.report = std::move(planned.report);
        Schedule(std::move(event));
    }
    // Scheduled after the reports, so a report due at the same moment is still sent first.
    if (plan.unplugAfter) {
        Event unplug;
        unplug.kind = Event::Kind::Unplug;
        unplug.time = record.time + *plan.unplugAfter;
        Schedule(std::move(unplug));
    }
    // With a latency of zero the reply is already due, and is delivered before the write returns.
    Update();
}

void SimulatedController::ApplyFaults(const PacketRecord& record,
                                      const BootloaderResponse& response, PacketResponse& plan) {
    const std::uint32_t ordinal = record.ordinal;
    if (!plan.reports.empty()) {
        // Valid only until the insert below, which may move the vector's elements; the later steps
        // go through plan.reports again.
        std::vector<std::uint8_t>& report = plan.reports.front().report;
        const auto data = std::span<std::uint8_t>(report);
        if (const FaultPlan* fault = FaultAt(ordinal, SimFault::WrongChecksum);
            fault && response.carriesChecksum) {
            const std::uint16_t truth = wire::Get16(data, DataInReport);
            // Inverting guarantees a mismatch: a true 0x1234 is reported as 0xEDCB.
            wire::Put16(data, DataInReport,
                        fault->reportedChecksum.value_or(static_cast<std::uint16_t>(~truth)));
        }
        if (FaultAt(ordinal, SimFault::WrongEcho)) {
            // The sum wraps at 16 bits, so 0xFFFF becomes 0x0000 and the echo still differs.
            wire::Put16(data, EchoInReport,
                        static_cast<std::uint16_t>(wire::Get16(data, EchoInReport) + 1));
        }
        if (FaultAt(ordinal, SimFault::StaleReplyFirst)) {
            // A late reply is the whole reply to the packet before: its number and its echo.
            // Before any packet was answered there is none; a copy numbered one lower stands in.
            PlannedReport stale = plan.reports.front();
            if (previousReply_) {
                stale.report.assign(previousReply_->begin(), previousReply_->end());
            } else {
                wire::Put32(stale.report, NumberInReport,
                            wire::Get32(stale.report, NumberInReport) - 1);
            }
            // The copy keeps the original delay, so at the default latency the stale reply comes
            // at 1000 µs and the right one at 2000 µs.
            plan.reports.front().delay += UsbFrame;
            plan.reports.insert(plan.reports.begin(), std::move(stale));
        }
        if (const FaultPlan* fault = FaultAt(ordinal, SimFault::ShortReply)) {
            // The right reply is last whether or not a stale one was put in front. The min keeps
            // resize from padding the report when shortLength exceeds its size.
            std::vector<std::uint8_t>& right = plan.reports.back().report;
            right.resize(std::min(fault->shortLength, right.size()));
        }
        if (FaultAt(ordinal, SimFault::NoReply)) plan.reports.clear();
    }
    // Outside the block above, so that a packet without a reply can also trigger the unplug, after
    // the plain reply latency. The delay is read before the reports are cleared.
    if (FaultAt(ordinal, SimFault::UnplugAfter)) {
        plan.unplugAfter = plan.reports.empty() ? replyLatency_ : plan.reports.back().delay;
        plan.reports.clear();
    }
}

ReadReport SimulatedController::Read(SimEndpoint& endpoint, std::span<std::uint8_t> buffer,
                                     std::chrono::milliseconds limit) {
    Update();
    // A negative limit counts as zero, which still gives one look at the queue.
    const microseconds until = clock_.Now() + std::max(microseconds(limit), microseconds::zero());
    for (;;) {
        // Checked before the queue, so reports that arrived but were not read are lost once the
        // device goes.
        if (!IsPresent(endpoint)) return {ReadOutcome::ReadFailed, 0};
        if (!endpoint.input.empty()) {
            const std::vector<std::uint8_t> report = std::move(endpoint.input.front());
            endpoint.input.pop_front();
            // A buffer shorter than the report gets its beginning; the rest is dropped with the
            // report.
            const std::size_t count = std::min(report.size(), buffer.size());
            std::copy_n(report.begin(), count, buffer.begin());
            return {ReadOutcome::ReadCompleted, count};
        }
        // Tested after the queue, so a reply due exactly at the limit is still returned.
        if (clock_.Now() >= until) return {ReadOutcome::ReadPending, 0};
        // Sleeps to the next thing the device does, or to the limit: never spins.
        const std::optional<microseconds> next = NextEventTime();
        clock_.WaitUntil(next ? std::min(*next, until) : until);
        Update();
    }
}

}  // namespace fu

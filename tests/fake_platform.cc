/*
 * Plays the platform layer from memory: devices, answers and failures come from `script`, and no
 * real device, dialog or process is touched. Device, question and process calls add a line to
 * `events` as they happen, so a test can check their order, while misuse goes to `problems` and
 * the run continues. This state is global, so Reset comes before a test fills in its script.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices/supported_devices.h"
#include "platform/confirm.h"
#include "platform/device_set.h"
#include "platform/error_line.h"
#include "platform/process.h"

struct DeviceSet {
  uint32_t selected = 0;
};

struct Process {
  std::string command;
};

namespace fake {

Script script;
std::vector<std::string> events;
std::vector<std::string> problems;

namespace {
DeviceSet the_set;
int32_t last_error = 0;
bool set_open = false;
}  // namespace

void Reset() {
  script = Script();
  events.clear();
  problems.clear();
  last_error = 0;
  set_open = false;
  // The offered flags live outside this fake and would otherwise carry over from one test to the
  // next.
  for (int i = 0; SupportedDeviceNames[i] != nullptr; ++i) OfferedFlags[i] = 0;
}

Device WithIds(const std::vector<std::string>& ids) {
  Device device;
  // IDs "A" and "B" become A, NUL, B, NUL, NUL: each ID ends in a NUL, and one more ends the list.
  for (const std::string& id : ids) device.property.append(id).append(1, '\0');
  device.property.append(1, '\0');
  return device;
}

std::vector<std::string> Events(const std::vector<std::string>& prefixes) {
  std::vector<std::string> chosen;
  for (const std::string& event : events) {
    for (const std::string& prefix : prefixes) {
      if (event.compare(0, prefix.size(), prefix) == 0) {
        chosen.push_back(event);
        // An event that matches several prefixes is listed once.
        break;
      }
    }
  }
  return chosen;
}

}  // namespace fake

using fake::events;
using fake::script;

namespace {
void Expect(bool condition, const std::string& problem) {
  if (!condition) fake::problems.push_back(problem);
}
}  // namespace

DeviceSet* OpenPresentUsbDevices() {
  events.push_back("open");
  if (script.open_error != 0) {
    fake::last_error = script.open_error;
    return nullptr;
  }
  Expect(!fake::set_open, "the device set was opened twice");
  fake::set_open = true;
  return &fake::the_set;
}

bool EnumDevice(DeviceSet* set, uint32_t index) {
  Expect(set == &fake::the_set, "enumerated an unknown set");
  events.push_back("enum " + std::to_string(index));
  if (index >= script.devices.size()) {
    // The scan takes this error as the normal end of the list; a device's own `enum_error` makes
    // it report the list as not read.
    fake::last_error = kErrorNoMoreItems;
    return false;
  }
  if (script.devices[index].enum_error != 0) {
    fake::last_error = script.devices[index].enum_error;
    return false;
  }
  set->selected = index;
  return true;
}

bool ReadHardwareIdProperty(DeviceSet* set, char* buffer, uint32_t size) {
  events.push_back("read " + std::to_string(set->selected));
  Expect(set == &fake::the_set, "read from an unknown set");
  const fake::Device& device = script.devices.at(set->selected);
  if (!device.readable) {
    fake::last_error = fake::kErrorInvalidData;
    return false;
  }
  // Two bytes stay free for the ending NULs: with size 100, a first ID of 120 characters is cut to
  // 98, and one of 20 is kept whole.
  if (device.property.size() > size) {
    // As the platform: the first ID alone, cut to fit.
    const std::size_t kept = std::min(device.property.find('\0'), static_cast<std::size_t>(size) - 2);
    std::memcpy(buffer, device.property.data(), kept);
    buffer[kept] = buffer[kept + 1] = '\0';
    return true;
  }
  // Bytes past the property keep what the caller had there.
  std::memcpy(buffer, device.property.data(), device.property.size());
  return true;
}

void CloseDeviceSet(DeviceSet* set) {
  Expect(set == &fake::the_set && fake::set_open, "closed a set that is not open");
  fake::set_open = false;
  events.push_back("close set");
}

int32_t LastDeviceError() { return fake::last_error; }

Answer ConfirmYesNo(const char* prompt, NoAnswer* noAnswer) {
  events.push_back(std::string("confirm ") + prompt);
  // Checked before the answers, so a question that could not be put uses up no scripted answer.
  if (!script.no_answer.notShown.empty() || !script.no_answer.notRead.empty()) {
    *noAnswer = script.no_answer;
    return Answer::kDismissed;
  }
  // Calling front() on an empty queue is undefined, so an unexpected question is recorded and
  // dismissed.
  if (script.answers.empty()) {
    fake::problems.push_back(std::string("unscripted question: ") + prompt);
    return Answer::kDismissed;
  }
  const Answer answer = script.answers.front();
  script.answers.pop_front();
  return answer;
}

ProcessHandle StartProcess(const char* commandLine, int* error, std::string*) {
  events.push_back(std::string("start ") + commandLine);
  // Failures are keyed by the exact command line.
  const auto failure = script.start_errors.find(commandLine);
  if (failure != script.start_errors.end()) {
    *error = failure->second;
    return nullptr;
  }
  return ProcessHandle(new Process{commandLine});
}

bool WaitForProcess(Process* process) {
  events.push_back("wait " + process->command);
  // Being listed is enough to fail the wait; the process must still be closed to free it.
  return script.wait_errors.count(process->command) == 0;
}

void CloseProcess(Process* process) {
  events.push_back("close " + process->command);
  delete process;
}

std::string ErrorText(int error) { return "text of error " + std::to_string(error); }

// The lines go where the real ones do, so that a test reads them from stderr.
void WriteErrorLine(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

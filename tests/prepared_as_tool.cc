/*
 * Saves the subreaper setting before PrepareProcess runs and restores it afterwards.
 */
#include "prepared_as_tool.h"

#include <sys/prctl.h>

#include "platform/startup.h"

PreparedAsTool::PreparedAsTool() {
  prctl(PR_GET_CHILD_SUBREAPER, &subreaper_);
  PrepareProcess();
}

PreparedAsTool::~PreparedAsTool() { prctl(PR_SET_CHILD_SUBREAPER, subreaper_); }

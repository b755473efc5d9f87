// The half of DropHost that is plain Windows: the shell's drop handle, the process
// utilities, file reading and deletion, the program directory. The main window derives
// from it and adds the save dialog, the placeholder memo, the application and the boxes.
#pragma once

#include "drop_workflow.h"

namespace velmora::conversion {

class SystemDropHost : public DropHost {
public:
    std::string QueryDroppedFile(DropHandle drop, unsigned index) override;
    void FinishDrop(DropHandle drop) override;
    std::string ShortPathOf(const std::string& path) override;
    bool RunCommandLine(const std::string& commandLine, int showMode, bool wait) override;
    std::int64_t ProbeFileSize(const std::string& path) override;
    bool IsSameFile(const std::string& first, const std::string& second) override;
    std::string ReadFileHead(const std::string& path, std::size_t count) override;
    void RemoveFile(const std::string& path) override;
    std::string ProgramDirectory() override;
};

}  // namespace velmora::conversion

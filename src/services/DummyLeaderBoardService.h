// DummyLeaderBoardService: a provider that only logs what it was asked.
#pragma once

#include "services/ILeaderBoardService.h"

namespace bladewheel {

class DummyLeaderBoardService : public ILeaderBoardService {
public:
    void Activate() override;
    void Signin(bool tryNotSilent) override;
    void SubmitScore(int score, std::string board) override;
    void ShowLeaderBoard() override;
};

} // namespace bladewheel

// Constant-velocity Kalman filter over (centre x, centre y, aspect, height), one frame per step.
#pragma once

#include <Eigen/Core>

namespace byte_track {

// Keeps the motion model for tracked boxes: four measured values plus a velocity for each make the
// 8-element state. The methods are const and the state belongs to the caller, so one filter can
// serve many tracks. A state has to go through initiate before predict or update.
class KalmanFilter {
public:
    using DetectBox = Eigen::Matrix<float, 1, 4, Eigen::RowMajor>;
    using StateMean = Eigen::Matrix<float, 1, 8, Eigen::RowMajor>;
    using StateCov = Eigen::Matrix<float, 8, 8, Eigen::RowMajor>;
    using StateHMean = Eigen::Matrix<float, 1, 4, Eigen::RowMajor>;
    using StateHCov = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

    KalmanFilter(float stdWeightPosition = 1.0F / 20, float stdWeightVelocity = 1.0F / 160);

    void initiate(StateMean& mean, StateCov& covariance, const DetectBox& measurement) const;
    void predict(StateMean& mean, StateCov& covariance) const;
    void update(StateMean& mean, StateCov& covariance, const DetectBox& measurement) const;
    void project(StateHMean& projectedMean, StateHCov& projectedCovariance, const StateMean& mean,
                 const StateCov& covariance) const;

private:
    // Both weights are fractions of the box height, applied as standard deviations and squared
    // into variances.
    float stdWeightPosition_;
    float stdWeightVelocity_;
    StateCov motion_;
    Eigen::Matrix<float, 4, 8, Eigen::RowMajor> measurement_;
};

} // namespace byte_track

// The ByteTrack motion model: position and velocity noise scale with the box height.
#include "analytics/byte_track/kalman_filter.h"

#include <Eigen/Cholesky>

namespace byte_track {

// Implements the filter steps on a mean and covariance that the caller passes in; the object
// itself holds just the noise weights and two constant matrices. initiate sets up a state, predict
// moves it one frame ahead, and update corrects it with a measured box, using project to express
// the state in measurement terms.
KalmanFilter::KalmanFilter(float stdWeightPosition, float stdWeightVelocity)
    : stdWeightPosition_(stdWeightPosition), stdWeightVelocity_(stdWeightVelocity)
{
    motion_.setIdentity();
    // Adds each velocity to its own position component, one frame per step.
    for (int i = 0; i < 4; ++i)
        motion_(i, 4 + i) = 1.0F;
    measurement_.setZero();
    for (int i = 0; i < 4; ++i)
        measurement_(i, i) = 1.0F;
}

void KalmanFilter::initiate(StateMean& mean, StateCov& covariance, const DetectBox& measurement) const
{
    mean.setZero();
    mean.head<4>() = measurement;
    // For a height of 100 and the default weights, the deviations are 10 for position and 6.25 for
    // velocity, wide because one box says nothing about speed.
    const float h = measurement[3];
    const float p = 2 * stdWeightPosition_ * h;
    const float v = 10 * stdWeightVelocity_ * h;
    Eigen::Matrix<float, 1, 8> sd;
    sd << p, p, 0.01F, p, v, v, 0.00001F, v;
    covariance = sd.array().square().matrix().asDiagonal();
}

void KalmanFilter::predict(StateMean& mean, StateCov& covariance) const
{
    // Uses the height before the step, so the noise matches the state being moved.
    const float h = mean[3];
    const float p = stdWeightPosition_ * h;
    const float v = stdWeightVelocity_ * h;
    Eigen::Matrix<float, 1, 8> sd;
    sd << p, p, 0.01F, p, v, v, 0.00001F, v;
    const StateCov noise = sd.array().square().matrix().asDiagonal();
    mean = (motion_ * mean.transpose()).transpose();
    covariance = motion_ * covariance * motion_.transpose() + noise;
}

void KalmanFilter::project(StateHMean& projectedMean, StateHCov& projectedCovariance, const StateMean& mean,
                           const StateCov& covariance) const
{
    const float h = mean[3];
    const float p = stdWeightPosition_ * h;
    Eigen::Matrix<float, 1, 4> sd;
    sd << p, p, 0.1F, p;
    projectedMean = (measurement_ * mean.transpose()).transpose();
    projectedCovariance = measurement_ * covariance * measurement_.transpose();
    projectedCovariance += StateHCov(sd.array().square().matrix().asDiagonal());
}

void KalmanFilter::update(StateMean& mean, StateCov& covariance, const DetectBox& measurement) const
{
    StateHMean projectedMean;
    StateHCov projectedCovariance;
    // Must run before mean and covariance change, since the gain and the innovation both depend on
    // the prediction.
    project(projectedMean, projectedCovariance, mean, covariance);
    // gain = P Hᵀ S⁻¹, through a Cholesky solve of S (symmetric positive definite).
    const Eigen::Matrix<float, 4, 8> pht = (covariance * measurement_.transpose()).transpose();
    // Solving for the transposed gain avoids forming the inverse of S.
    const Eigen::Matrix<float, 8, 4> gain = projectedCovariance.llt().solve(pht).transpose();
    const StateHMean innovation = measurement - projectedMean;
    mean += innovation * gain.transpose();
    covariance -= gain * projectedCovariance * gain.transpose();
}

} // namespace byte_track

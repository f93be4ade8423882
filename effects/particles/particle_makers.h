// The four particle makers the game session keeps for every emitter: blood,
// fire, smoke and sparks. Each is a particle group with a texture of its own
// and a particle kind that knows how it starts and how it ages.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/decals/decal_renderer.h"
#include "effects/particles/particle.h"

// What the four makers share: their texture (owned, stamped on every record
// they create), freeing everything on qzGameReset and drawing in pass 4.
class qzParticleMaker : public qzParticleGroup {
  QZ_DECLARE_DISPATCH(qzParticleMaker, qzParticleGroup)

 public:
  explicit qzParticleMaker(const qzWideString& textureName);
  ~qzParticleMaker() override;
  virtual int32_t Render(void* data);
  qzTexture* Texture() const { return texture_.get(); }

 protected:
  int32_t OnGameReset(void* data);
  // Stamps the maker's texture on a new record and resets it.
  qzParticle* Adopt(qzParticle* particle);

 private:
  std::unique_ptr<qzTexture> texture_;
};

struct qzBloodParticle : qzParticle {
  void Reset() override;
  float life = 1.0f;
};

struct qzFireParticle : qzParticle {
  void Reset() override;
  float fadeRate = 0.0f;  // alpha per second
  int8_t spin = 0;        // radians per second
};

struct qzSmokeParticle : qzParticle {
  void Reset() override;
  uint8_t lifeScale = 2;  // 2..4, drawn once per record
  int8_t spin = 0;        // drawn once per record
  float growth = 0.0f;    // per second
};

struct qzSparkParticle : qzParticle {
  void Reset() override;
  float life = 1.0f;
};

class BloodMaker : public qzParticleMaker {
  QZ_DECLARE_TYPE(BloodMaker)

 public:
  BloodMaker();
  ~BloodMaker() override;
  void Update(float dt) override;
  qzParticle* CreateParticle() override;
  // "BloodSplat.QZT" with "qzDecal_Mod.QZS", registered with the session's decal renderer.
  qzDecalMaterial* SplatMaterial() { return &splat_; }

 private:
  qzDecalMaterial splat_;
  std::unique_ptr<qzTexture> splatTexture_;
};

class FireMaker : public qzParticleMaker {
  QZ_DECLARE_TYPE(FireMaker)

 public:
  FireMaker();
  void Update(float dt) override;
  qzParticle* CreateParticle() override;
};

class SmokeMaker : public qzParticleMaker {
  QZ_DECLARE_TYPE(SmokeMaker)

 public:
  explicit SmokeMaker(const qzWideString& textureName);
  void Update(float dt) override;
  qzParticle* CreateParticle() override;
};

class SparkMaker : public qzParticleMaker {
  QZ_DECLARE_TYPE(SparkMaker)

 public:
  explicit SparkMaker(const qzWideString& textureName);
  void Update(float dt) override;
  qzParticle* CreateParticle() override;
};

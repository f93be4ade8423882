// Occluders of the visibility compile: only where they lie matters.
float4x4 World;
float4x4 View;
float4x4 Proj;

float4 main(float3 p : POSITION) : POSITION { return mul(mul(mul(float4(p, 1), World), View), Proj); }
